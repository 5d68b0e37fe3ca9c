/*
 * Points two XDG variables at a temporary directory for the lifetime of the object, writes
 * preferences there and builds applications that use a recording interface. A test creates the
 * environment, writes its preferences and only then starts the application. The variables belong
 * to the whole process, so environments that overlap must be destroyed in the reverse order of
 * their creation.
 */
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

#include "core/model/preferences.h"

TestEnvironment::TestEnvironment()
    : old_config_(qgetenv("XDG_CONFIG_HOME")), old_runtime_(qgetenv("XDG_RUNTIME_DIR"))
{
    QDir root(temp_.path());
    root.mkpath(QStringLiteral("config"));
    root.mkpath(QStringLiteral("runtime"));
    // The XDG specification asks for a runtime directory that its owner alone can access.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("runtime")).toLocal8Bit());
}

TestEnvironment::~TestEnvironment()
{
    // Runs before the members are destroyed, so the variables no longer name the temporary
    // directory when it is removed.
    qputenv("XDG_CONFIG_HOME", old_config_);
    qputenv("XDG_RUNTIME_DIR", old_runtime_);
}

std::filesystem::path TestEnvironment::dir() const
{
    return std::filesystem::path(temp_.path().toStdString());
}

std::filesystem::path TestEnvironment::preferences_file() const
{
    return dir() / "config" / std::string(tqz::kPreferencesFileName);
}

void TestEnvironment::preference(const std::string& key, const std::string& value) const
{
    const auto result = tqz::write_preference(preferences_file(), key, value);
    // On failure QVERIFY2 marks the test as failed and returns from this function only; the
    // calling test goes on.
    QVERIFY2(result.ok, result.error.c_str());
}

void TestEnvironment::use_tcp(int client_server) const
{
    preference(std::string(tqz::kKeyInterface), "1");
    preference(std::string(tqz::kKeyClientServer), std::to_string(client_server));
    preference(std::string(tqz::kKeyBackupBeforeSend), "0");
}

void TestEnvironment::use_loopback_client(int port) const
{
    use_tcp(0);
    preference(std::string(tqz::kKeyListCount), "1");
    const int bytes[4] = {127, 0, 0, 1};
    // The address is stored as one key per byte, here 127, 0, 0 and 1 for host 0.
    for (int byte = 0; byte < 4; ++byte)
        preference(tqz::host_key(0, byte), std::to_string(bytes[byte]));
    preference(std::string(tqz::kKeySelectNumber), "0");
    preference(std::string(tqz::kKeyPortNumber), std::to_string(port));
}

void TestEnvironment::use_serial(const std::string& device, int rs_control) const
{
    preference(std::string(tqz::kKeyInterface), "0");
    preference(std::string(tqz::kKeyComPort), "0");
    preference(std::string(tqz::kKeyRsControl), std::to_string(rs_control));
    preference("com1_device", device);
    preference(std::string(tqz::kKeyBackupBeforeSend), "0");
}

std::unique_ptr<Application> TestEnvironment::make_application()
{
    auto recording = std::make_unique<RecordingUserInterface>();
    // Taken before the move, which hands ownership to the application. `ui` owns nothing, and
    // another call points it at the new application's interface.
    ui = recording.get();
    return std::make_unique<Application>(std::move(recording));
}

std::unique_ptr<Application> TestEnvironment::start_application()
{
    auto application = make_application();
    if (!application->start()) {
        // qFail records the failure but does not leave the function, so the caller gets null and
        // has to check for it.
        QTest::qFail("the application refused to start", __FILE__, __LINE__);
        return nullptr;
    }
    return application;
}

quint16 free_tcp_port()
{
    QTcpServer probe;
    // Port 0 lets the system pick a port; a result of 0 means that listening failed. The probe
    // closes on return, after its port number was read.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
