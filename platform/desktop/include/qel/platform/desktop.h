// Starting programs and the desktop's file services: a program started with
// an argument vector (never through a shell), a document opened with the
// desktop's opener, a file or folder moved to the freedesktop Trash.
#pragma once

#include <string>
#include <vector>

namespace qel::platform {

struct SpawnOptions {
    // The child's working folder; empty: this process's.
    std::string folder;
    // Look a program name without a folder up on PATH.
    bool search_path = false;
    // Start the child in a process group of its own.
    bool new_process_group = true;
    // Look the program up first, so that a folder fails with -EISDIR and a
    // missing program before anything starts; off, the failure is the one
    // the start itself reports.
    bool check_program = true;
    // The child's standard output and error go to /dev/null.
    bool discard_output = false;
    // The child is killed (SIGKILL) when this process ends, however it
    // ends: a program we wait for never runs on without us. The kernel
    // sends the signal when the thread that started the child ends, so
    // start such a child from a thread that outlives it (one that waits
    // for it, or the main thread).
    bool end_with_parent = false;
};

// Starts program with args as argv[1..]; returns the child's process id,
// or -errno when it could not be started (a missing program, one that is
// not executable, a folder, a bad format ...).
int spawn_process(const std::string& program, const std::vector<std::string>& args,
                  const SpawnOptions& options = {});

// Whether a child started by spawn_process still runs; a child that ended
// is reaped.
bool process_running(int pid);
// Waits for a child and returns its exit status (-1 when it did not exit
// normally or is no child of ours).
int wait_process(int pid);

// The exit code of a child that ended: its own, or 128 + the signal that
// ended it.
// Without waiting: 1 when the child ended (exit_code set and the child
// reaped), 0 while it runs, -1 when it is no child of ours (exit_code 0).
int poll_process_exit(int pid, int& exit_code);
// Waits for the child to end and returns its exit code (0 when it is no
// child of ours).
int wait_process_exit(int pid);
// Ends a child at once (SIGKILL); reap it with wait_process_exit.
void kill_process(int pid);
// The same for every process of the group a child started with
// new_process_group leads.
void kill_process_group(int pid);
// Lets a thread of its own wait for a child nobody waits for, so that it
// leaves no zombie.
void reap_process_later(int pid);

// Whether path names a regular file this user may execute.
bool is_executable_file(const std::string& path);

// Opens an existing file or folder with the desktop's opener; returns the
// opener's process id, or -errno (-ENOENT for a missing path).
int open_with_desktop(const std::string& path);

// Opens a web address ("http://" or "https://") in the desktop's browser;
// returns the opener's process id, -ENOENT when the desktop has no opener,
// -EINVAL for any other address.
int open_web_address(const std::string& address);

// Moves a file or folder to the user's Trash; false when it could not.
bool move_to_trash(const std::string& path);

}  // namespace qel::platform
