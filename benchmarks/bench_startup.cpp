// pomvale-startup-benchmarks: the real program, build/bin/pomvale, from process start to the first paint of its
// main window, against pomvale-barelist showing the same names, on 1,000, 100,000 and 1,000,000 recipes; and
// the resident memory of both once the window is up.
//
// Both run under an Xvfb of their own. The first paint is seen from outside, with nothing added to the
// program: every new top-level window gets an X DAMAGE object the moment it is created, and the first
// DamageNotify of the launched process's window (_NET_WM_PID) is the moment its first frame reached the
// screen. Qt creates its windows without a background, so the server paints nothing into them by itself and
// the first damage is the program's own drawing. Polling with xdotool or xwininfo would see the window mapped
// (not painted) and only at the poll's granularity; a logging hook would change the program.
#include "benchdb.h"
#include "pairs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char** environ;

using namespace Qt::StringLiterals;

namespace pomvale::bench {

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& arguments, const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

// An X server for the benchmark alone, on the first free display; it ends with the benchmark.
class Xvfb
{
public:
    Xvfb()
    {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 3);
        for (const char* directory : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"}) {
            if (access(directory, X_OK) == 0) {
                m_pid =
                    Spawn({directory, "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, &actions);
                break;
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        char number[16] = {};
        if (m_pid > 0 && ::read(pipe[0], number, sizeof number - 1) > 0) {
            m_display = ":" + std::string(number, std::strcspn(number, "\n"));
        }
        ::close(pipe[0]);
    }
    ~Xvfb()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

struct Launch
{
    double seconds = 0;    // process start to first paint
    double peakMB = 0;     // VmHWM once the window is up
    double residentMB = 0; // VmRSS at the same moment
    double cpuSeconds = 0; // user and system time the process had spent when it first painted
    bool ok = false;
};

// Fields 14 and 15 of /proc/PID/stat, after the command name in parentheses (which may hold spaces).
double CpuSeconds(pid_t pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return 0;
    }
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double StatusMB(pid_t pid, const char* key)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').first().toDouble() / 1024;
        }
    }
    return 0;
}

class Watcher
{
public:
    explicit Watcher(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present) {
            return;
        }
        m_damageEvent = damage->first_event;
        xcb_damage_query_version_reply_t* version = xcb_damage_query_version_reply(
            m_connection, xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr);
        std::free(version);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = Atom("_NET_WM_PID");
        xcb_flush(m_connection);
        m_ready = true;
    }
    ~Watcher()
    {
        if (m_connection) {
            xcb_disconnect(m_connection);
        }
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool Ready() const { return m_ready; }

    // Starts the program and waits for the first paint of a window it owns.
    Launch Run(const std::vector<std::string>& arguments)
    {
        Launch launch;
        Drain();
        const auto start = Clock::now();
        const pid_t pid = Spawn(arguments);
        if (pid <= 0) {
            return launch;
        }
        const auto deadline = start + std::chrono::seconds(120);
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!launch.ok && Clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                    return launch;
                }
                pollfd wait{fd, POLLIN, 0};
                ::poll(&wait, 1, 100);
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                if (created->parent == m_root) {
                    xcb_damage_create(m_connection, xcb_generate_id(m_connection), created->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    xcb_flush(m_connection);
                }
            } else if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
                const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                if (WindowPid(damaged->drawable) == uint32_t(pid)) {
                    launch.seconds = std::chrono::duration<double>(Clock::now() - start).count();
                    launch.cpuSeconds = CpuSeconds(pid);
                    launch.ok = true;
                }
            }
            std::free(event);
        }
        if (launch.ok) {
            // The window is up; what it holds now is what it keeps while the user reads it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            launch.peakMB = StatusMB(pid, "VmHWM:");
            launch.residentMB = StatusMB(pid, "VmRSS:");
        }
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return launch;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    uint32_t WindowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        uint32_t pid = 0;
        if (reply && xcb_get_property_value_length(reply) == 4) {
            std::memcpy(&pid, xcb_get_property_value(reply), 4);
        }
        std::free(reply);
        return pid;
    }

    void Drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            std::free(event);
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    uint8_t m_damageEvent = 0;
    bool m_ready = false;
};

std::string ProgramDirectory()
{
    return QCoreApplication::applicationDirPath().toStdString();
}

Watcher* g_watcher = nullptr;

void RegisterStartups()
{
    for (const int recipes : kSizes) {
        const int samples = 5;
        const std::string name = "startup_first_paint/" + std::to_string(recipes);
        RegisterPair(
            name, "Start-up to first paint", recipes >= 1'000'000 ? 1.3 : 0,
            [recipes](benchmark::State& state) {
                const std::string folder =
                    ProgramFolder(recipes, QString::fromStdString(ProgramDirectory() + "/pomvale")).toStdString();
                const std::vector<std::string> program{folder + "/pomvale"};
                const std::vector<std::string> bare{ProgramDirectory() + "/pomvale-barelist", folder + "/mcm.key"};
                bool ok = true;
                auto run = [&](const std::vector<std::string>& arguments) {
                    const Launch launch = g_watcher->Run(arguments);
                    ok = ok && launch.ok;
                    return launch;
                };
                // Once each unmeasured, so both find the database in the page cache.
                run(program);
                run(bare);
                PairTimer timer("s");
                std::vector<double> memory[4];
                std::vector<double> cpu[2];
                for (auto _ : state) {
                    // Taking turns at going first, as the other pairs do.
                    const bool programFirst = memory[0].size() % 2 == 0;
                    Launch first = run(programFirst ? program : bare);
                    Launch second = run(programFirst ? bare : program);
                    const Launch& ours = programFirst ? first : second;
                    const Launch& theirs = programFirst ? second : first;
                    timer.Record(ours.seconds, theirs.seconds);
                    memory[0].push_back(ours.peakMB);
                    memory[1].push_back(ours.residentMB);
                    memory[2].push_back(theirs.peakMB);
                    memory[3].push_back(theirs.residentMB);
                    cpu[0].push_back(ours.cpuSeconds);
                    cpu[1].push_back(theirs.cpuSeconds);
                }
                if (!ok) {
                    state.SkipWithError("a window never painted (see the program's output)");
                    return;
                }
                timer.Report(state);
                state.counters["program_peak_MB"] = PairTimer::Median(memory[0]);
                state.counters["program_rss_MB"] = PairTimer::Median(memory[1]);
                state.counters["baseline_peak_MB"] = PairTimer::Median(memory[2]);
                state.counters["baseline_rss_MB"] = PairTimer::Median(memory[3]);
                // The wall clock is what the user waits; CPU time tells how much of it was the process's own
                // work on a machine that others share.
                state.counters["cpu_program_s"] = PairTimer::Median(cpu[0]);
                state.counters["cpu_baseline_s"] = PairTimer::Median(cpu[1]);
            },
            recipes >= 1'000'000 ? std::vector<Limit>{{"program_s", 1.5}, {"program_peak_MB", 150}}
                                 : std::vector<Limit>{})
            ->Iterations(samples);
    }
}

} // namespace

} // namespace pomvale::bench

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    pomvale::bench::Xvfb xvfb;
    if (xvfb.Display().empty()) {
        std::fprintf(stderr, "pomvale-startup-benchmarks: cannot start Xvfb (apt-get install xvfb)\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb.Display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    pomvale::bench::Watcher watcher(xvfb.Display());
    if (!watcher.Ready()) {
        std::fprintf(stderr, "pomvale-startup-benchmarks: no X DAMAGE extension on %s\n", xvfb.Display().c_str());
        return 1;
    }
    pomvale::bench::g_watcher = &watcher;
    pomvale::bench::RegisterStartups();
    return pomvale::bench::RunWithRatioTable(argc, argv);
}
