#include "qel/core/program_runner.h"

#include "qel/core/exceptions.h"
#include "qel/core/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <thread>

extern char** environ;

namespace Qel::Win32 {

const uint32 ProgramRunner::event_program_ended::event_id =
    Event::register_type("Qel::Win32::ProgramRunner::event_program_ended");

namespace {
constexpr uint32 wait_step_ms = 1000;
constexpr uint32 poll_ms = 5;

// Reaps a child nobody waits for, so that it leaves no zombie.
void reap_later(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

uint32 exit_code_of(int status) {
  if (WIFEXITED(status)) return uint32(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + uint32(WTERMSIG(status));
  return 0;
}
}  // namespace

ProgramRunner::ProgramRunner(EventReceiver* receiver, const char* program, const char* parameters,
                             uint32 time_limit_ms, int32 show_command, bool run_on_thread,
                             bool no_wait, const char* verb)
    : receiver_(receiver),
      program_(program == nullptr ? "" : program),
      parameters_(parameters == nullptr ? "" : parameters),
      time_limit_(time_limit_ms),
      show_command_(show_command),
      verb_(verb == nullptr ? "" : verb),
      stop_(false),
      run_on_thread_(run_on_thread),
      no_wait_(no_wait),
      terminate_on_timeout_(true),
      exit_code_(0),
      outcome_(-1) {}

ProgramRunner::~ProgramRunner() { ProgramRunner::wait_for_end(); }

void ProgramRunner::start() {
  stop_ = false;
  if (run_on_thread_)
    Thread::start();
  else
    execute();
}

void ProgramRunner::wait_for_end() {
  stop_ = true;
  Thread::wait_for_end();
}

std::string ProgramRunner::expand_environment(const char* text) {
  std::string result;
  if (text == nullptr) return result;
  const std::string source(text);
  size_t i = 0;
  while (i < source.size()) {
    const size_t close = source[i] == '%' ? source.find('%', i + 1) : std::string::npos;
    if (close != std::string::npos && close > i + 1) {
      const std::string name = source.substr(i + 1, close - i - 1);
      if (const char* value = std::getenv(name.c_str())) {
        result += value;
        i = close + 1;
        continue;
      }
    }
    result += source[i++];
  }
  return result;
}

std::vector<std::string> ProgramRunner::split_parameters(const char* parameters) {
  std::vector<std::string> arguments;
  if (parameters == nullptr) return arguments;
  std::string current;
  bool in_argument = false;
  bool quoted = false;
  for (const char* p = parameters; *p != 0; ++p) {
    const char c = *p;
    if (c == '\\' && p[1] == '"') {
      current += '"';
      in_argument = true;
      ++p;
    } else if (c == '"') {
      quoted = !quoted;
      in_argument = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_argument) arguments.push_back(current);
      current.clear();
      in_argument = false;
    } else {
      current += c;
      in_argument = true;
    }
  }
  if (in_argument) arguments.push_back(current);
  return arguments;
}

void ProgramRunner::execute() {
  exit_code_ = 0;
  int32 outcome = outcome_start_failed;
  StrAsc failure;

  std::vector<std::string> arguments{program_.to_string()};
  const std::string expanded = expand_environment(parameters_.c_str());
  for (std::string& argument : split_parameters(expanded.c_str()))
    arguments.push_back(std::move(argument));
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!working_directory_.empty())
    posix_spawn_file_actions_addchdir_np(&actions, working_directory_.c_str());
  pid_t pid = 0;
  const bool search_path = program_.view().find('/') == std::string_view::npos;
  const int error =
      program_.empty()
          ? ENOENT
          : (search_path ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
                         : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ));
  posix_spawn_file_actions_destroy(&actions);

  if (error != 0) {
    failure = OsException(uint32(error), "program start failed").what();
  } else {
    outcome = outcome_not_waited;
    if (no_wait_) {
      reap_later(pid);
    } else {
      const uint32 started = get_tick_count();
      bool reaped = false;
      int status = 0;
      while (!stop_) {
        uint32 step = wait_step_ms;
        if (time_limit_ != no_limit) {
          const uint32 elapsed = elapsed_ticks(started);
          if (elapsed >= time_limit_) break;
          if (time_limit_ - elapsed < step) step = time_limit_ - elapsed;
        }
        // Wait up to one second (or the rest of the limit), noticing the end at once.
        for (uint32 waited = 0; waited < step && !stop_; waited += poll_ms) {
          const pid_t done = waitpid(pid, &status, WNOHANG);
          if (done == pid || (done < 0 && errno != EINTR)) {
            reaped = true;
            break;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
        }
        if (reaped) {
          outcome = outcome_ended;
          break;
        }
      }
      if (!reaped) {
        if (terminate_on_timeout_) {
          kill(pid, SIGKILL);
          while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
          }
        } else {
          reap_later(pid);
        }
      } else {
        exit_code_ = exit_code_of(status);
      }
    }
  }
  outcome_ = outcome;
  if (InstanceValidator::is_valid<EventReceiver>(receiver_)) {
    try {
      (new event_program_ended(receiver_, outcome, failure, exit_code_, this))->post(true);
    } catch (const Event::BadPost&) {
    }
  }
}

}  // namespace Qel::Win32
