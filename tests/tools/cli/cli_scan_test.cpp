// scan CIDR against simulated devices, each on an address of its own (127.0.0.N) and one
// port, beside peers that accept but are no device.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "cli_harness.h"
#include "support/sim_process.h"

namespace tqz::test {
namespace {

// Simulators on 127.0.0.2 .. 127.0.0.6 of one port: three devices (version and MAC of their
// own), one that never answers and one that answers its first command with an error code.
class ScanNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        start("127.0.0.2", {"--mac", "02-00-00-00-0B-02", "--firmware", "2.02"});
        ASSERT_NE(port_, 0);
        start("127.0.0.4", {"--mac", "02-00-00-00-0B-04", "--firmware", "2.04"});
        start("127.0.0.3", {"--mac", "02-00-00-00-0B-03", "--firmware", "2.03"});
        start("127.0.0.5", {"--silent"});
        start("127.0.0.6", {"--fail-at", "1", "--fail-with", "E3"});
    }

    void start(const QString& address, const QStringList& extra)
    {
        auto sim = std::make_unique<SimProcess>(
            QStringList{"--tcp-listen", QString::number(port_), "--bind", address} + extra);
        const quint16 port = sim->wait_for_port();
        ASSERT_NE(port, 0) << address.toStdString() << ": " << sim->error_output();
        port_ = port;
        sims_.push_back(std::move(sim));
    }

    // The deadline is generous: the machine may be loaded; the silent peer costs it once.
    QStringList scan(const QString& network) const
    {
        return {"scan", network, "--port", QString::number(port_), "--timeout", "3000"};
    }

    quint16 port_ = 0;
    std::vector<std::unique_ptr<SimProcess>> sims_;
};

TEST_F(ScanNetwork, ListsEveryDeviceInAddressOrderAndNoOtherPeer)
{
    const CliResult result = run_cli(scan("127.0.0.0/29"));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const std::string p = std::to_string(port_);
    EXPECT_EQ(result.out, "127.0.0.2:" + p + "  2.02  02-00-00-00-0B-02\n" + "127.0.0.3:" + p +
                              "  2.03  02-00-00-00-0B-03\n" + "127.0.0.4:" + p +
                              "  2.04  02-00-00-00-0B-04\n");
}

TEST_F(ScanNetwork, JsonIsOneDocumentOnStandardOutput)
{
    const CliResult result = run_cli(scan("127.0.0.0/29") << "--json");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    const nlohmann::json document = nlohmann::json::parse(result.out);
    ASSERT_TRUE(document.is_array());
    ASSERT_EQ(document.size(), 3u) << result.out;
    EXPECT_EQ(
        document[0],
        nlohmann::json(
            {{"address", "127.0.0.2"}, {"port", port_}, {"version", "2.02"}, {"mac", "02-00-00-00-0B-02"}}));
    EXPECT_EQ(document[2]["mac"], "02-00-00-00-0B-04");
    // The lines a person reads went to standard error.
    EXPECT_NE(result.err.find("127.0.0.3:" + std::to_string(port_) + "  2.03  02-00-00-00-0B-03"),
              std::string::npos)
        << result.err;
}

TEST_F(ScanNetwork, NoDeviceIsExitOneAndAnEmptyList)
{
    // 127.0.0.5 and .6 accept, but neither answers as a device.
    const CliResult plain = run_cli(scan("127.0.0.5/32"));
    EXPECT_EQ(plain.exit_code, 1) << plain.err;
    EXPECT_EQ(plain.out, "");
    const CliResult json = run_cli(scan("127.0.0.6/32") << "--json");
    EXPECT_EQ(json.exit_code, 1) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::array());
}

TEST(Scan, UsageErrorsAreExitTwo)
{
    for (const QStringList& arguments :
         {QStringList{"scan", "10.0.0.0/8"}, QStringList{"scan", "not-a-network"}, QStringList{"scan"},
          QStringList{"scan", "127.0.0.1/32", "--port", "0"},
          QStringList{"--tcp", "127.0.0.1:9004", "scan", "127.0.0.1/32"},
          QStringList{"--dry-run", "--port", "9004", "send", "RVN"}}) {
        const CliResult result = run_cli(arguments);
        EXPECT_EQ(result.exit_code, 2) << arguments.join(' ').toStdString() << "\n" << result.err;
        EXPECT_EQ(result.out, "") << arguments.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace tqz::test
