#pragma once

// Starting the built game program as a child process, for the benchmarks that
// measure it from outside (start-up time, peak memory): a temporary folder
// with the program and its packs linked in and user data and runtime folders
// of its own, and a spawn with a changed environment. The game program and
// its packs are found beside the benchmark program (the build puts them in
// one folder).

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace benchsupport {

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// This benchmark program's own file, to start it again in another mode.
inline std::filesystem::path OwnProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}

// Starts `args` (the program first) with the environment changed by `env`,
// its standard output into `out` (a pipe's write end, or -1 for /dev/null) and
// its standard error thrown away. -1 when it could not be started.
inline pid_t Spawn(std::vector<std::string> args, const std::map<std::string, std::string>& env, int out = -1)
{
    std::vector<std::string> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (env.count(entry.substr(0, entry.find('='))) == 0)
            envp.push_back(entry);
    }
    for (const auto& [name, value] : env)
        envp.push_back(name + "=" + value);
    std::vector<char*> a, e;
    for (std::string& s : args)
        a.push_back(s.data());
    a.push_back(nullptr);
    for (std::string& s : envp)
        e.push_back(s.data());
    e.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A temporary folder for the runs of the game, removed with the object:
// game/ holds links to the program and its packs and a config.xml (developer
// mode on; the maker's logo skipped unless `logos`), data/ is the game's
// XDG_DATA_HOME and run/ its XDG_RUNTIME_DIR.
class GameRunFolder {
public:
    // `name` goes into the folder's name under /tmp.
    GameRunFolder(const std::string& name, bool logos)
    {
        std::string pattern = "/tmp/veltra-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            m_error = "no temporary folder";
            return;
        }
        root = pattern;
        game = root / "game";
        data = root / "data";
        run = root / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        if (!LinkGame(logos))
            m_error = "build veltra and its packs first (the veltra target)";
    }
    ~GameRunFolder()
    {
        if (!root.empty())
            std::filesystem::remove_all(root);
    }
    GameRunFolder(const GameRunFolder&) = delete;
    GameRunFolder& operator=(const GameRunFolder&) = delete;

    // Why the folder cannot serve a run (nullptr when it can).
    const char* error() const { return m_error; }

    // Where the game keeps its settings and writes its log.txt.
    std::filesystem::path userFolder() const { return data / "Dovang Studio" / "Veltra"; }

    // Starts the game from its folder with `args`, its output thrown away.
    pid_t start(const std::vector<std::string>& args = {}) const
    {
        std::vector<std::string> all{(game / "veltra").string()};
        all.insert(all.end(), args.begin(), args.end());
        return Spawn(std::move(all), {{"XDG_DATA_HOME", data.string()}, {"XDG_RUNTIME_DIR", run.string()}});
    }

    std::filesystem::path root, game, data, run;

private:
    bool LinkGame(bool logos)
    {
        const std::filesystem::path build = OwnProgram().parent_path();
        std::error_code error;
        std::filesystem::create_directories(game, error);
        for (const char* file : {"veltra", "main.pak", "settings.pak"}) {
            if (!std::filesystem::exists(build / file))
                return false;
            std::filesystem::create_hard_link(build / file, game / file, error);
            if (error && !std::filesystem::copy_file(build / file, game / file, error))
                return false;
        }
        std::ofstream(game / "config.xml")
            << "<config developer=\"true\" dovang_skip=\"" << (logos ? "false" : "true") << "\"/>\n";
        return true;
    }

    const char* m_error = nullptr;
};

}  // namespace benchsupport
