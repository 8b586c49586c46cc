// The built program as a new user meets it: started in a folder on the
// headless back end, its exit status, what it says on stderr and where it
// writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/image.h"
#include "platform/settings.h"
#include "tests/support/support.h"
#include "tests/support/update_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string U(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

struct Outcome {
    int status = -1;  // the exit status, 128 + signal, or -1 when it did not end in time
    std::string err;  // what it wrote on stderr
};

// Runs velmora in `folder` with the settings file `registry` and the input
// script `script` (may be empty: none), the environment otherwise inherited.
Outcome RunVelmora(const std::string& folder, const std::string& registry,
                   const std::string& script, const std::vector<std::string>& extraEnv = {}) {
    const std::string errPath = testsupport::TempDir() + "/stderr.txt";
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        const size_t eq = s.find('=');
        if (eq == std::string::npos || s.rfind("VELMORA_", 0) == 0) continue;
        vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    vars["VELMORA_BACKEND"] = "headless";
    vars["VELMORA_REGISTRY"] = registry;
    if (!script.empty()) vars["VELMORA_INPUT_SCRIPT"] = script;
    for (const std::string& x : extraEnv)
        vars[x.substr(0, x.find('='))] = x.substr(x.find('=') + 1);
    std::vector<std::string> env;
    for (const auto& [k, v] : vars) env.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = VELMORA_VELMORA_EXE;
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::FILE* err = std::freopen(errPath.c_str(), "w", stderr);
        if (err && chdir(folder.c_str()) == 0) execve(exe.c_str(), argv, envp.data());
        _exit(127);
    }
    Outcome out;
    for (int i = 0; i < 60 * 50; ++i) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            out.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        plat::Sleep(20);
    }
    if (out.status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    std::vector<u8> bytes = testsupport::ReadBytes(errPath);
    out.err.assign(bytes.begin(), bytes.end());
    return out;
}

// Every name below `root`, relative to it.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); it.increment(ec))
        names.insert(fs::relative(it->path(), root).string());
    return names;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The lines on stderr that name a path, each as its path.
std::vector<std::string> PathsSaid(const std::string& err) {
    std::vector<std::string> paths;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        const std::string lead = "velmora: /";
        if (line.rfind(lead, 0) != 0) continue;
        paths.push_back(line.substr(9, line.find(": ", 9) - 9));
    }
    return paths;
}

// A folder whose path, with "/sample", is far beyond the 49 bytes the
// install folder may have (a checkout in a deep folder of a home).
std::string LongFolder() {
    std::string dir = testsupport::TempDir() + "/home/someone/src/github-checkouts/velmora-client";
    fs::create_directories(dir);
    EXPECT_GE((dir + "/sample").size(), 50u);
    return dir;
}

// What ./run does: the data kit writes the sample folder wherever the
// checkout lies, and the program starts in it and shows its first screens.
TEST(Program, SampleFolderWorksWhereverTheCheckoutLies) {
    const std::string sample = LongFolder() + "/sample";
    ASSERT_EQ(testsupport::Run("'" + std::string(VELMORA_DATAKIT_EXE) + "' '" + sample + "'"), 0);
    // The update check asks an update server that knows the sample's version.
    testsupport::UpdateServer updates;
    ASSERT_TRUE(updates.WriteIni(sample));
    const std::string script = sample + "/input.txt";
    const std::string shot = sample + "/login.png";
    testsupport::WriteBytes(script, "at 3000 shot " + shot + "\nat 3500 close\n");
    const std::set<std::string> before = Tree(sample);
    Outcome o = RunVelmora(sample, sample + "/velmora.reg", script);
    EXPECT_EQ(o.status, 0) << o.err;
    // Every data file was found: nothing to say.
    EXPECT_EQ(o.err, "");
    // The start-up trace and the settings were written in the folder itself.
    EXPECT_TRUE(Exists(sample + "/check.txt"));
    EXPECT_EQ(testsupport::ReadBytes(sample + "/edit.cfg"), (std::vector<u8>{16, 100, 100}));
    // The screen shows the loaded pictures, not black.
    plat::Rgb8Image img;
    ASSERT_TRUE(plat::ReadPng(shot, &img));
    long lit = 0;
    for (size_t i = 0; i + 2 < img.rgb.size(); i += 3) lit += img.rgb[i] + img.rgb[i + 1] > 40;
    EXPECT_GT(lit, 640 * 480 / 4);
    // Nothing new beyond what the start writes.
    std::set<std::string> added;
    for (const std::string& n : Tree(sample))
        if (!before.count(n)) added.insert(n);
    // (the login library's log lies in the current folder, by its design)
    EXPECT_EQ(added, (std::set<std::string>{"authLink.log", "check.txt", "login.png"}));
}

// When the install folder cannot be read, every file the program opens or
// writes lies in the current folder, and stderr says why, naming the data
// files it missed by their Linux paths.
TEST(Program, UnreadableInstallFolderKeepsEveryFileInTheCurrentFolder) {
    const std::string longKit = LongFolder() + "/sample";
    ASSERT_EQ(testsupport::Run("'" + std::string(VELMORA_DATAKIT_EXE) + "' '" + longKit + "'"), 0);
    struct Case {
        const char* name;
        std::vector<plat::SettingValue> values;
        const char* said;
    } cases[] = {
        // What the data kit used to write for a deep checkout.
        {"long Path",
         {{"Path", longKit}, {"version", u32{2001121400}}, {"server1", std::string("t;127.0.0.1")}},
         "more than the 49 allowed"},
        {"no Path",
         {{"version", u32{2001121400}}, {"server1", std::string("t;127.0.0.1")}},
         "has no Path value"},
        // Either would make every data file's path one in the root.
        {"empty Path",
         {{"Path", std::string("")},
          {"version", u32{2001121400}},
          {"server1", std::string("t;127.0.0.1")}},
         "has an empty Path value"},
        {"root Path",
         {{"Path", std::string("/")},
          {"version", u32{2001121400}},
          {"server1", std::string("t;127.0.0.1")}},
         "names the filesystem root"},
    };
    const bool rootHadCheck = Exists("/check.txt"), rootHadEdit = Exists("/edit.cfg");
    for (const Case& c : cases) {
        const std::string top = testsupport::TempDir();
        const std::string work = top + "/work", side = top + "/side";
        fs::create_directories(work);
        fs::create_directories(side);
        ASSERT_TRUE(plat::SettingsWriteFile(side + "/velmora.reg", c.values));
        testsupport::WriteBytes(side + "/input.txt", "at 300 close\n");
        const std::set<std::string> kitBefore = Tree(longKit);
        testsupport::UpdateServer updates;
        ASSERT_TRUE(updates.WriteIni(work));

        Outcome o = RunVelmora(work, side + "/velmora.reg", side + "/input.txt");
        EXPECT_EQ(o.status, 0) << c.name << "\n" << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << c.name << "\n" << o.err;
        EXPECT_NE(o.err.find("looked for in the current folder " + work), std::string::npos)
            << o.err;
        // The data files it could not find, by their Linux paths in UTF-8.
        for (const std::string name :
             {std::string("jotowan.dat"), std::string("han12.lff"), std::string("eng12.lff"),
              std::string("Item.Iif"), std::string("Magic.Mgf"), std::string("Monster.mif"),
              U(u8"audio/청비데미지.WAV"), U(u8"Map/벨모라.lmf")})
            EXPECT_NE(o.err.find("velmora: " + work + "/" + name + ": cannot be opened"),
                      std::string::npos)
                << c.name << ": " << name << "\n"
                << o.err;
        for (const std::string& p : PathsSaid(o.err))
            EXPECT_EQ(p.rfind(work + "/", 0), 0u) << c.name << ": " << p;
        // Written: the trace and edit.cfg, and the client libraries' settings
        // and log, which they name without a folder: in the current folder only.
        EXPECT_EQ(Tree(work), (std::set<std::string>{"Login.ini", "Update.ini", "authLink.log",
                                                     "check.txt", "edit.cfg"}))
            << c.name;
        EXPECT_EQ(Tree(side), (std::set<std::string>{"input.txt", "velmora.reg"})) << c.name;
        EXPECT_EQ(Tree(top),
                  (std::set<std::string>{"side", "side/input.txt", "side/velmora.reg", "work",
                                         "work/Login.ini", "work/Update.ini", "work/authLink.log",
                                         "work/check.txt", "work/edit.cfg"}))
            << c.name;
        EXPECT_EQ(Tree(longKit), kitBefore) << c.name;
        EXPECT_EQ(Exists("/check.txt"), rootHadCheck);
        EXPECT_EQ(Exists("/edit.cfg"), rootHadEdit);
    }
}

// Missing and short data files are each named with what is wrong with them.
TEST(Program, MissingAndShortDataFilesAreNamed) {
    const std::string kit = testsupport::CopyDatakit();
    struct Change {
        std::string file;
        int keep;  // bytes kept; -1 removes the file
        std::string said;
    } changes[] = {
        {"jotowan.dat", 100, "holds 100 bytes, fewer than the 131070 it should"},
        {"han12.lff", -1, "cannot be opened"},
        {"eng12.lff", 12, "holds 12 bytes, fewer than the 3072 it should"},
        {"Item.Iif", 172, "holds 172 bytes, fewer than the 1320960 it should"},
        {"Magic.Mgf", -1, "cannot be opened"},
        {"Monster.mif", 0, "holds 0 bytes, fewer than the 3300 it should"},
        {U(u8"audio/시바죽음.WAV"), 10, "is not a wave file this program can play"},
        {"audio/hand.WAV", -1, "cannot be opened"},
    };
    for (const Change& c : changes) {
        const std::string path = kit + "/" + c.file;
        if (c.keep < 0) {
            ASSERT_TRUE(fs::remove(path)) << path;
        } else {
            std::vector<u8> bytes = testsupport::ReadBytes(path);
            ASSERT_GT(bytes.size(), static_cast<size_t>(c.keep)) << path;
            bytes.resize(c.keep);
            testsupport::WriteBytes(path, bytes);
        }
    }
    testsupport::UpdateServer updates;
    ASSERT_TRUE(updates.WriteIni(kit));
    testsupport::WriteBytes(kit + "/input.txt", "at 300 close\n");
    Outcome o = RunVelmora(kit, kit + "/velmora.reg", kit + "/input.txt");
    EXPECT_EQ(o.status, 0) << o.err;
    for (const Change& c : changes)
        EXPECT_NE(o.err.find("velmora: " + kit + "/" + c.file + ": " + c.said), std::string::npos)
            << c.file << "\n"
            << o.err;
}

// A start that fails ends with a status other than 0 (and other than the 1
// that says the updater was started) and one line naming what failed.
TEST(Program, FailedStartsEndWithAFailureStatusAndSayWhy) {
    const std::string kit = testsupport::CopyDatakit();
    struct Case {
        const char* name;
        std::vector<plat::SettingValue> values;
        std::vector<std::string> env;
        std::string said;
    } cases[] = {
        {"no version",
         {{"Path", kit}, {"server1", std::string("t;127.0.0.1")}},
         {},
         "has no version value"},
        {"no server1", {{"Path", kit}, {"version", u32{1}}}, {}, "has no usable server1 value"},
        {"bad server1",
         {{"Path", kit}, {"version", u32{1}}, {"server1", std::string("t;1.2")}},
         {},
         "has no usable server1 value"},
        {"unknown back end",
         {{"Path", kit}},
         {"VELMORA_BACKEND=vulkan"},
         "VELMORA_BACKEND is \"vulkan\"; it must be sdl or headless"},
        {"no display",
         {{"Path", kit}},
         {"VELMORA_BACKEND=sdl", "DISPLAY=", "WAYLAND_DISPLAY="},
         "set VELMORA_BACKEND=headless to run without a window"},
        {"unreadable script",
         {{"Path", kit}},
         {"VELMORA_INPUT_SCRIPT=" + kit + "/none.txt"},
         "cannot read the input script " + kit + "/none.txt"},
    };
    for (Case& c : cases) {
        const std::string reg = testsupport::TempDir() + "/velmora.reg";
        ASSERT_TRUE(plat::SettingsWriteFile(reg, c.values));
        Outcome o = RunVelmora(kit, reg, "", c.env);
        EXPECT_EQ(o.status, 2) << c.name << "\n" << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << c.name << "\n" << o.err;
        EXPECT_EQ(o.err.find("XDG_RUNTIME_DIR"), std::string::npos) << c.name << "\n" << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << c.name << "\n" << o.err;
    }
}

// A failed update check ends with status 2 and one line naming its cause:
// no server, a time-out, a refusal, a bad chunk, settings that cannot be
// read; the player's Cancel of the download too.
TEST(Program, FailedUpdateChecksEndWithTheirCause) {
    const std::string kit = testsupport::CopyDatakit();
    const std::string files = testsupport::TempDir();
    ASSERT_TRUE(testsupport::WriteBytes(files + "/a.lzf", std::string(5, 'a')));
    ASSERT_TRUE(testsupport::WriteBytes(files + "/b.dat", std::string(200000, 'b')));
    // A version other than the sample's: the client is to update.
    const std::vector<std::string> newer = {"--version", "2002010100", "--files", files};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), newer.begin(), newer.end());
        return more;
    };
    struct Case {
        const char* name;
        std::vector<std::string> switches;  // of the update server
        std::string folder;                 // made in the kit, where Update.ini or Login.ini lies
        std::string script;
        std::string said;  // "PORT" stands for the update server's port
    } cases[] = {
        {"no update server",
         {"--stopped"},
         "",
         "",
         "velmora: the update check failed: no update server: no connection to "
         "127.0.0.1:PORT (Connection refused)\n"},
        {"a version check that never comes",
         {"--no-reply", "version"},
         "",
         "",
         "velmora: the update check failed: the version check failed: no answer within 0.5 s\n"},
        {"a refused version check",
         {"--result", "version", "7"},
         "",
         "",
         "velmora: the update check failed: the update server refused the version check: the "
         "server's result is 7\n"},
        {"a refused file list", with({"--result", "list", "-3"}), "", "",
         "velmora: the update check failed: the update server's file list failed: the server "
         "refused it (result -3)\n"},
        {"a chunk that never comes", with({"--no-reply", "chunk"}), "", "",
         "velmora: the update check failed: the chunk of a.lzf at 0 (5 bytes) failed: no "
         "answer within 0.5 s\n"},
        {"a bad chunk", with({"--zero-chunk"}), "", "",
         "velmora: the update check failed: the chunk of a.lzf at 0 (5 bytes) failed: the chunk "
         "carries 0 bytes where 1 to 5 were asked\n"},
        {"an unreadable Update.ini",
         {},
         "Update.ini",
         "",
         "velmora: the update check failed: the update library could not be set up: Update.ini "
         "in the current folder can be neither read (Is a directory) nor written (Is a "
         "directory) (" +
             kit + ")\n"},
        {"an unreadable Login.ini",
         {},
         "Login.ini",
         "",
         "velmora: the update check failed: the login library could not be set up: Login.ini "
         "in the current folder can be neither read nor written (" +
             kit + ")\n"},
        {"the download cancelled", with({"--max-chunk", "1"}), "", "at 10 dialog 1004\n",
         "velmora: the update check failed: the download was cancelled\n"},
    };
    for (Case& c : cases) {
        std::filesystem::remove_all(kit + "/patch");
        std::filesystem::remove_all(kit + "/Update.ini");
        std::filesystem::remove_all(kit + "/Login.ini");
        const bool stopped = !c.switches.empty() && c.switches[0] == "--stopped";
        if (stopped) c.switches.clear();
        auto updates = std::make_unique<testsupport::UpdateServer>(c.switches);
        const int port = updates->Port();
        ASSERT_TRUE(updates->WriteIni(kit, 500));
        if (stopped) updates.reset();  // nothing listens on its port now
        if (!c.folder.empty()) {
            std::filesystem::remove_all(kit + "/" + c.folder);
            ASSERT_TRUE(std::filesystem::create_directory(kit + "/" + c.folder));
        }
        std::string script;
        if (!c.script.empty()) {
            script = kit + "/input.txt";
            testsupport::WriteBytes(script, c.script);
        }
        Outcome o = RunVelmora(kit, kit + "/velmora.reg", script);
        std::string said = c.said;
        if (size_t at = said.find("PORT"); at != std::string::npos)
            said.replace(at, 4, std::to_string(port));
        EXPECT_EQ(o.status, 2) << c.name << "\n" << o.err;
        EXPECT_EQ(o.err, said) << c.name;
    }
    std::filesystem::remove_all(kit + "/Update.ini");
    std::filesystem::remove_all(kit + "/Login.ini");
}

}  // namespace
