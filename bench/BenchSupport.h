#pragma once

// What every benchmark program shares: the row count it is given, the timing of the client's road against its
// bare reference in one run, resident memory, and the one line per action that bench/run collects:
//   RESULT <action>\t<project>\t<reference>\t<ratio>\t<target>

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bench
{

// --rows N, 100,000 by default.
inline int rows(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rows") == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return 100000;
}

inline bool flag(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

inline double milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Timing {
    double project = 0;
    double reference = 0;
};

// The road and its reference in turn, `runs` times each, so that both see the same state of the machine; the
// medians of their wall-clock times. `prepare` runs untimed before each of them, or `prepareReference` before
// the reference when it is given (an empty function: nothing).
inline Timing alternate(int runs, const std::function<void()>& project, const std::function<void()>& reference,
                        const std::function<void()>& prepare = {},
                        const std::optional<std::function<void()>>& prepareReference = std::nullopt)
{
    std::vector<double> p, r;
    const std::function<void()>& beforeReference = prepareReference ? *prepareReference : prepare;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        p.push_back(milliseconds(project));
        if (beforeReference)
            beforeReference();
        r.push_back(milliseconds(reference));
    }
    return {median(p), median(r)};
}

inline void result(const QString& action, double project, double reference, double target)
{
    std::printf("RESULT %s\t%.1f\t%.1f\t%.2f\t%.2f\n", action.toUtf8().constData(), project, reference,
                reference > 0 ? project / reference : 0.0, target);
    std::fflush(stdout);
}
inline void result(const QString& action, const Timing& t, double target)
{
    result(action, t.project, t.reference, target);
}

// Resident memory of this process in MB, from the kernel's accounting: "VmRSS:" now, "VmHWM:" the peak.
inline double residentMb(const char* key = "VmRSS:")
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return 0;
}

// The growth of resident memory over what the process held before `work`: the peak during it minus the
// resident size at its start (the kernel's peak is reset first).
inline double peakGrowthMb(const std::function<void()>& work)
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = residentMb("VmRSS:");
    work();
    return residentMb("VmHWM:") - before;
}

// Runs this program again with `arguments` and returns the number on the line of its output that starts with
// `prefix` (-1 when it fails): for measures that need a fresh process.
inline double childValue(const QStringList& arguments, const QByteArray& prefix)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300000))
        return -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).split(' ').value(0).toDouble();
    return -1;
}

} // namespace bench
