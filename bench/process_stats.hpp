// What the kernel counts for a process and its threads (CPU time, resident memory), and the
// min–max summary of repeated runs, for the benchmarks that measure the whole program.
#pragma once

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace talvane::bench {

// User plus system CPU seconds of a process (all its threads, ended ones included) or, with
// a task path such as "/proc/self/task/123", of one thread.
inline double cpu_seconds_at(const std::string& proc_dir) {
    std::ifstream in(proc_dir + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name may hold blanks: fields are counted after its closing parenthesis.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return 0.0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline double process_cpu_seconds(pid_t pid) {
    return cpu_seconds_at("/proc/" + std::to_string(pid));
}

// The threads of this process whose name is `name`, as /proc/self/task/<tid> paths.
inline std::vector<std::string> own_threads_named(const std::string& name) {
    std::vector<std::string> found;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) {
        return found;
    }
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(task + "/comm");
        std::string text;
        std::getline(comm, text);
        if (text == name) {
            found.push_back(task);
        }
    }
    ::closedir(dir);
    return found;
}

// CPU seconds of this process's live threads, summed by name with any "-N" suffix dropped
// (the software rasteriser's "llvmpipe-0" … "llvmpipe-7" count as "llvmpipe").
inline std::map<std::string, double> own_thread_cpu_by_name() {
    std::map<std::string, double> by_name;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) {
        return by_name;
    }
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const std::string task = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(task + "/comm");
        std::string name;
        std::getline(comm, name);
        const std::size_t dash = name.rfind('-');
        if (dash != std::string::npos && dash + 1 < name.size() &&
            name.find_first_not_of("0123456789", dash + 1) == std::string::npos) {
            name.erase(dash);
        }
        by_name[name] += cpu_seconds_at(task);
    }
    ::closedir(dir);
    return by_name;
}

// A "Key:   123 kB" line of a /proc status-like file, in kB; none when missing.
inline std::optional<long> proc_kb(pid_t pid, const char* file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    long total = -1;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            total = std::max(total, 0L) + std::stol(line.substr(key.size() + 1));
        }
    }
    if (total < 0) {
        return std::nullopt;
    }
    return total;
}

// Peak resident set (VmHWM) and the private part of the resident set now, in MB.
inline double peak_resident_mb(pid_t pid) {
    return static_cast<double>(proc_kb(pid, "status", "VmHWM").value_or(0)) / 1024.0;
}
// The pages only this process wrote: what it costs the machine whatever else runs. (Its
// private clean pages swing with what other processes happen to share.)
inline double private_dirty_mb(pid_t pid) {
    return static_cast<double>(proc_kb(pid, "smaps_rollup", "Private_Dirty").value_or(0)) / 1024.0;
}
// Resident memory with each shared page divided among its users.
inline double proportional_mb(pid_t pid) {
    return static_cast<double>(proc_kb(pid, "smaps_rollup", "Pss").value_or(0)) / 1024.0;
}
inline double resident_mb(pid_t pid) {
    return static_cast<double>(proc_kb(pid, "status", "VmRSS").value_or(0)) / 1024.0;
}

// Values of one figure over repeated runs, printed as "min–max unit".
struct Spread {
    std::vector<double> values;

    void add(double v) { values.push_back(v); }
    std::string text(const char* format) const {
        if (values.empty()) {
            return "n/a";
        }
        const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
        char a[64], b[64];
        std::snprintf(a, sizeof a, format, *lo);
        std::snprintf(b, sizeof b, format, *hi);
        return std::string(a) + "–" + b;
    }
};

} // namespace talvane::bench
