#include "qel/core/program_runner.h"

#include "qel/core/exceptions.h"
#include "qel/core/process.h"

#include "qel/platform/desktop.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace Qel::Win32 {

const uint32 ProgramRunner::event_program_ended::event_id =
    Event::register_type("Qel::Win32::ProgramRunner::event_program_ended");

namespace {
constexpr uint32 wait_step_ms = 1000;
constexpr uint32 poll_ms = 5;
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

  std::vector<std::string> arguments;
  const std::string expanded = expand_environment(parameters_.c_str());
  for (std::string& argument : split_parameters(expanded.c_str())) arguments.push_back(std::move(argument));

  qel::platform::SpawnOptions options;
  options.folder = working_directory_.to_string();
  options.search_path = true;  // a name without a folder is looked up on PATH
  options.check_program = false;
  // A program we wait for and end at the time limit is ours: it runs in a
  // group of its own (which a stop or the time limit ends whole) and ends
  // with this process, however this process ends; the waiting thread
  // outlives it, as that tie needs. A program started without a wait (a
  // browser, a viewer), or left running after the limit, is the user's and
  // stays.
  const bool ours = !no_wait_ && terminate_on_timeout_;
  options.new_process_group = ours;
  options.end_with_parent = ours;
  const int pid = qel::platform::spawn_process(program_.to_string(), arguments, options);

  if (pid < 0) {
    failure = OsException(uint32(-pid), "program start failed").what();
  } else {
    outcome = outcome_not_waited;
    if (no_wait_) {
      qel::platform::reap_process_later(pid);
    } else {
      const uint32 started = get_tick_count();
      bool reaped = false;
      int exit_code = 0;
      while (!stop_ && !stop_requested_) {
        uint32 step = wait_step_ms;
        if (time_limit_ != no_limit) {
          const uint32 elapsed = elapsed_ticks(started);
          if (elapsed >= time_limit_) break;
          if (time_limit_ - elapsed < step) step = time_limit_ - elapsed;
        }
        // Wait up to one second (or the rest of the limit), noticing the end at once.
        for (uint32 waited = 0; waited < step && !stop_ && !stop_requested_; waited += poll_ms) {
          if (qel::platform::poll_process_exit(pid, exit_code) != 0) {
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
          qel::platform::kill_process_group(pid);
          qel::platform::wait_process_exit(pid);
        } else {
          qel::platform::reap_process_later(pid);
        }
      } else {
        exit_code_ = uint32(exit_code);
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
