// A real program started on the test's display, its top-level window found
// by its title and its pixels read from the screen: what a user of the
// program would see. Used by the tools' tests that start TrellanGraph and
// Setwright against the stand-in.
#pragma once

#include "qel/platform/os.h"
#include "qel/platform/registry.h"

#include "screen_grab.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace paneltest {

// A test that reads another program's window from the screen runs itself
// again through xvfb-run in a display of its own, where no window of a test
// running beside it can cover that window. True in the first run, which
// has only reported the second run's outcome.
inline bool rerun_in_own_display() {
  if (std::getenv("QEL_OWN_DISPLAY") != nullptr) return false;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(info->test_suite_name()) + "." + info->name();
  const std::string output = "/tmp/own_display_" + std::to_string(::getpid()) + ".txt";
  const std::string command = "QEL_OWN_DISPLAY=1 xvfb-run -a -s '-screen 0 1280x1024x24 -nolisten tcp' " +
                              qel::platform::program_path() + " --gtest_filter=" + name + " > '" + output +
                              "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(output);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(output.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  EXPECT_NE(text.str().find("[  PASSED  ] 1 test"), std::string::npos) << text.str();
  return true;
}

// The surroundings of a program started by a test, all under home: its
// home and configuration folders, a private runtime folder, and a
// device-description library (the files of the descriptions folder, not its
// subfolders, copied into <home>/library/en/v2) named in the machine
// registry of <home>/etc. Returns the environment to start it with (leak
// checks off: the test ends it; no toolbar port).
inline std::map<std::string, std::string> program_environment(const std::filesystem::path& home,
                                                              const std::filesystem::path& descriptions) {
  namespace fs = std::filesystem;
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const fs::path library = home / "library" / "en" / "v2";
  fs::create_directories(library);
  for (const auto& entry : fs::directory_iterator(descriptions))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), library / entry.path().filename());
  const fs::path config = home / "etc";
  fs::create_directories(config);
  qel::platform::Registry::set_store_files((config / "registry").string(), (home / "user_registry").string());
  qel::platform::Registry::write_string(qel::platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "DevorraLib",
                                        (home / "library" / "en").string() + "/");
  qel::platform::Registry::set_store_files(std::string(), std::string());
  return {{"HOME", home.string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"XDG_RUNTIME_DIR", (home / "runtime").string()},
          {"QEL_CONFIG_DIR", config.string()},
          {"ASAN_OPTIONS", "detect_leaks=0"},
          {"ToolbarPort", ""}};
}

// The program runs with the test's environment, the given variables
// replaced (an empty value takes the variable away); it is ended when the
// object goes.
class ProgramRun {
public:
  ProgramRun(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& environment) {
    std::vector<std::string> env_texts;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      if (environment.count(name) == 0) env_texts.push_back(entry);
    }
    for (const auto& [name, value] : environment)
      if (!value.empty()) env_texts.push_back(name + "=" + value);
    std::vector<std::string> arg_texts{program};
    arg_texts.insert(arg_texts.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : arg_texts) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_texts) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  }
  ~ProgramRun() { stop(); }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  bool started() const { return pid > 0; }
  // Still running (not ended on its own).
  bool running() {
    if (pid <= 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return false;
    }
    return true;
  }
  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      ::usleep(50 * 1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }

private:
  pid_t pid = -1;
};

// What the command prints.
inline std::string command_output(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::string();
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
  ::pclose(pipe);
  return text;
}

// The screen rectangle of the top-level window with this title, once it is
// shown (viewable) where it stands now; none while there is no such window
// or it is not mapped yet. The toolkit creates a window, titled, at the
// screen's corner while the program builds it, and moves it to its place
// when it maps it: the rectangle of that unmapped window is the screen's
// black background, so it is never reported.
inline std::optional<wxRect> find_window(const std::string& title) {
  const std::string tree = command_output("xwininfo -root -tree 2>/dev/null");
  const std::string quoted = "\"" + title + "\":";
  for (std::size_t at = tree.find(quoted); at != std::string::npos; at = tree.find(quoted, at + 1)) {
    // "     0x60001c "title": (...)  725x475+100+100  +100+100": the window's id leads its line.
    const std::size_t line_start = tree.rfind('\n', at) + 1;
    unsigned long id = 0;
    if (std::sscanf(tree.c_str() + line_start, " 0x%lx", &id) != 1) continue;
    const std::string info = command_output("xwininfo -id " + std::to_string(id) + " 2>/dev/null");
    if (info.find("Map State: IsViewable") == std::string::npos) continue;
    auto field = [&](const char* name) {
      const std::size_t place = info.find(name);
      return place == std::string::npos ? -1 : std::atoi(info.c_str() + place + std::strlen(name));
    };
    const int x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
    const int w = field("Width:"), h = field("Height:");
    if (x < 0 || y < 0 || w < 50 || h < 50) continue;
    return wxRect(x, y, w, h);
  }
  return std::nullopt;
}

// The areas of the separate patches of one colour (4-connected), largest
// first.
inline std::vector<int> colour_patches(const wxImage& image, unsigned char r, unsigned char g, unsigned char b) {
  const int w = image.GetWidth(), h = image.GetHeight();
  std::vector<char> seen(std::size_t(w) * std::size_t(h), 0);
  auto matches = [&](int x, int y) {
    return image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
  };
  std::vector<int> areas;
  std::vector<std::pair<int, int>> stack;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (seen[std::size_t(y0) * w + x0] || !matches(x0, y0)) continue;
      int area = 0;
      stack.assign(1, {x0, y0});
      seen[std::size_t(y0) * w + x0] = 1;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++area;
        for (auto [nx, ny] : {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}}) {
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[std::size_t(ny) * w + nx] || !matches(nx, ny)) continue;
          seen[std::size_t(ny) * w + nx] = 1;
          stack.push_back({nx, ny});
        }
      }
      areas.push_back(area);
    }
  std::sort(areas.rbegin(), areas.rend());
  return areas;
}

// Pixels darker than text drawn enabled (each channel below 90) inside the
// rectangle.
inline int dark_pixels(const wxImage& image, const wxRect& within) {
  int count = 0;
  const wxRect r = within.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
  for (int y = r.y; y < r.GetBottom(); ++y)
    for (int x = r.x; x < r.GetRight(); ++x)
      if (image.GetRed(x, y) < 90 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) < 90) ++count;
  return count;
}

// The tools' library string file that --write-strings wrote: every context
// of the library is in it, also those whose texts no code has raised before
// the files are written.
inline void expect_every_library_context(const std::filesystem::path& file) {
  std::ifstream in(file);
  ASSERT_TRUE(in.good()) << file;
  std::stringstream text;
  text << in.rdbuf();
  for (const char* context :
       {"Qel::UtilsStrings", "Mirex::ClientBase", "Mirex::Device::DeviceBase", "Qel::Devorra::Setting",
        "Qel::Devorra::SettingComp::TlsKey", "Qel::Devorra::SettingComp::TlsCertificate",
        "Qel::Devorra::SettingsManager", "Qel::Devorra::SettingPoller", "Qel::Devorra::ConfigSummary",
        "Qel::Devorra::SummaryConverterBase", "the PEM file has missing footer"})
    EXPECT_NE(text.str().find(context), std::string::npos) << context;
}

}  // namespace paneltest
