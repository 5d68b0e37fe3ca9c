/*
 * Runs a list of device pushes side by side, giving each one a Job that ties a held socket to its
 * run through a small LinkIo adapter. Socket signals, the shared timer and abort() only feed the
 * runs; reap() then does all the bookkeeping. It removes ended jobs, starts waiting ones, passes
 * on results and sets the timer again. A path that may end a run must therefore finish in reap(),
 * as begin() does not call it itself.
 */
#include "gui/link/parallel_push.h"

#include <algorithm>
#include <chrono>

#include <QPointer>
#include <QTcpSocket>

#include "core/link/link_io.h"
#include "gui/link/socket_write.h"
#include "gui/link/tcp_link.h"

namespace {

using Clock = std::chrono::steady_clock;

// The held socket of one device: a command is written and the send returns; the reply's
// bytes come through readyRead.
class HeldSocketIo final : public tqz::LinkIo {
public:
    explicit HeldSocketIo(QTcpSocket* socket) : socket_(socket) {}

    void serial_write(std::string_view) override {}
    bool tcp_write(const tqz::LinkState&, std::string_view command) override
    {
        return write_command(socket_, command);
    }
    long tcp_receive(const tqz::LinkState&, char*, std::size_t, Clock::time_point) override
    {
        return -1;  // never asked: the run's link state takes its replies later
    }

private:
    // Becomes null by itself if the socket is deleted while the job still exists.
    QPointer<QTcpSocket> socket_;
};

}  // namespace

// The run is given a reference to *io, so io is declared first: members are destroyed in reverse
// order, and the run goes before its transport.
struct ParallelPush::Job {
    int place = 0;
    int slot = 0;
    std::string address;
    QPointer<QTcpSocket> socket;
    std::unique_ptr<HeldSocketIo> io;
    std::unique_ptr<tqz::DevicePushRun> run;
    QMetaObject::Connection read;
    QMetaObject::Connection closed;
};

// schedule_ takes its size from slots_, since `devices` has been moved from by then; this relies
// on slots_ being declared before schedule_.
ParallelPush::ParallelPush(tqz::Session& session, TcpLink& tcp, std::vector<int> devices, int jobs,
                           tqz::DevicePushRun::Options options, tqz::DevicePushRun::Backup backup,
                           QObject* parent)
    : QObject(parent), session_(session), tcp_(tcp), slots_(std::move(devices)), options_(options),
      backup_(std::move(backup)), schedule_(static_cast<int>(slots_.size()), jobs)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ParallelPush::wake);
}

// Gives back the sockets still held, without calling tell_ or ended_.
ParallelPush::~ParallelPush()
{
    for (const std::unique_ptr<Job>& job : jobs_) {
        QObject::disconnect(job->read);
        QObject::disconnect(job->closed);
        tcp_.release_device(job->slot);
    }
}

// The reap() after fill() collects devices that ended while being started, so both callbacks can
// run before start() returns. The schedule is not reset here.
void ParallelPush::start(TellFn tell, std::function<void()> ended)
{
    tell_ = std::move(tell);
    ended_ = std::move(ended);
    running_flag_ = true;
    aborting_ = false;
    fill();
    reap();
}

void ParallelPush::fill()
{
    while (!aborting_ && schedule_.can_start())
        begin(*schedule_.start());
}

void ParallelPush::begin(int place)
{
    auto job = std::make_unique<Job>();
    job->place = place;
    job->slot = slots_[static_cast<std::size_t>(place)];
    job->address = tqz::client_peer_text(session_.link.clients[static_cast<std::size_t>(job->slot)]);
    job->socket = tcp_.hold_device(job->slot);
    // No job is stored for this place, but finishing it lets the loop in fill() go on to the next
    // one.
    if (!job->socket) {
        // The device left since it was ticked.
        schedule_.finish(place, Told{job->slot, job->address, tqz::DevicePushEnd{}});
        return;
    }
    job->io = std::make_unique<HeldSocketIo>(job->socket);
    job->run = std::make_unique<tqz::DevicePushRun>(session_.image, session_.link, job->slot, *job->io,
                                                    session_.trace, options_, backup_);
    tqz::DevicePushRun* run = job->run.get();
    QTcpSocket* socket = job->socket;
    const int slot = job->slot;
    job->read = connect(socket, &QTcpSocket::readyRead, this, [this, slot] {
        // Looked up by slot because the job may be gone; `held` must not be used after reap(),
        // which can destroy it.
        Job* held = job_of(slot);
        if (!held || !held->socket)
            return;
        const QByteArray bytes = held->socket->readAll();
        held->run->received(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                            Clock::now());
        reap();
    });
    // Told after the signal has returned (a write that finds the connection gone may say so
    // inside the send), through this object: the link's own handling of the close cuts the
    // socket's connections.
    job->closed = connect(socket, &QTcpSocket::disconnected, this, [this, slot] {
        QMetaObject::invokeMethod(
            this,
            [this, slot] {
                if (Job* held = job_of(slot)) {
                    held->run->closed(Clock::now());
                    reap();
                }
            },
            Qt::QueuedConnection);
    });
    // Stored before the run starts, so that a signal raised during its first write finds the job.
    // `job` is empty from here on, hence the raw `run`.
    jobs_.push_back(std::move(job));
    run->start(Clock::now());
}

ParallelPush::Job* ParallelPush::job_of(int slot) const
{
    for (const std::unique_ptr<Job>& job : jobs_) {
        if (job->slot == slot)
            return job.get();
    }
    return nullptr;
}

// The devices that ended give their places to the next ones; what is due is told.
void ParallelPush::reap()
{
    // Starting a run below can raise a signal that leads back here; a nested pass would change
    // jobs_ under the loop.
    if (reaping_)
        return;
    reaping_ = true;
    // Repeats after any removal or start, since a run just started may have ended already.
    for (bool again = true; again;) {
        again = false;
        for (auto it = jobs_.begin(); it != jobs_.end();) {
            Job& job = **it;
            if (!job.run->ended()) {
                ++it;
                continue;
            }
            QObject::disconnect(job.read);
            QObject::disconnect(job.closed);
            // The signals are cut first, so that nothing arriving after the release reaches this
            // job.
            tcp_.release_device(job.slot);
            schedule_.finish(job.place, Told{job.slot, job.address, job.run->end()});
            it = jobs_.erase(it);
            again = true;
        }
        const std::size_t before = jobs_.size();
        fill();
        again = again || jobs_.size() != before;
    }
    reaping_ = false;
    std::vector<Told> ready = schedule_.take_ready();
    if (jobs_.empty() && (aborting_ || schedule_.running() == 0)) {
        std::vector<Told> rest = schedule_.take_rest();
        ready.insert(ready.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    }
    for (const Told& told : ready) {
        if (tell_)
            tell_(told);
    }
    if (jobs_.empty() && schedule_.all_told()) {
        timer_.stop();
        // Cleared before the callback, so running() is already false inside ended_ and it is
        // called once.
        if (running_flag_) {
            running_flag_ = false;
            if (ended_)
                ended_();
        }
        return;
    }
    rearm();
}

void ParallelPush::rearm()
{
    std::optional<Clock::time_point> nearest;
    for (const std::unique_ptr<Job>& job : jobs_) {
        if (const auto at = job->run->wake_at())
            nearest = nearest ? std::min(*nearest, *at) : *at;
    }
    if (!nearest) {
        timer_.stop();
        return;
    }
    // Rounded up so the timer does not fire before the deadline: 2.3 ms left gives 3. A past
    // deadline gives 0, and 90 s is waited as 60 s, then 30 s through wake() and reap().
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*nearest - Clock::now()).count();
    timer_.start(static_cast<int>(std::clamp<long long>(left, 0, 60000)));
}

void ParallelPush::wake()
{
    const Clock::time_point now = Clock::now();
    for (const std::unique_ptr<Job>& job : jobs_)
        job->run->advance(now);
    reap();
}

void ParallelPush::abort()
{
    if (!running_flag_)
        return;
    // Set before reap(), whose fill() would otherwise start the next devices. Runs that have not
    // ended yet stay in jobs_ until a later signal or wake.
    aborting_ = true;
    const Clock::time_point now = Clock::now();
    for (const std::unique_ptr<Job>& job : jobs_)
        job->run->abort(now);
    reap();
}
