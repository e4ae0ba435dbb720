#include "quorvel/frame/QelFormState.h"

#include "quorvel/client/QELXMLIniFile.h"
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/frame/QelIniFile.h"

#include "qel/platform/desktop.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace quorvel {

namespace {

using qel::platform::Registry;
using qel::platform::RegistryRoot;

bool isFolder(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

TQelRect ForceRectOnMonitors(TQelRect r, const std::vector<TQelRect>& monitors) {
    std::int32_t minLeft = 99999, minTop = 99999, maxRight = -99999, maxBottom = -99999;
    for (const auto& m : monitors) {
        minLeft = std::min(minLeft, m.Left);
        minTop = std::min(minTop, m.Top);
        maxRight = std::max(maxRight, m.Left + m.Width);
        maxBottom = std::max(maxBottom, m.Top + m.Height);
    }
    if (monitors.empty()) return r;
    if (r.Top + r.Height > maxBottom) r.Top = maxBottom - r.Height;
    if (r.Top < minTop) r.Top = minTop;
    if (r.Left + r.Width > maxRight) r.Left = maxRight - r.Width;
    if (r.Left < minLeft) r.Left = minLeft;
    return r;
}

TQelFormState::TQelFormState(iQelFormWindow& window) : FWindow(window), FAlive(std::make_shared<bool>(true)) {}

TQelFormState::~TQelFormState() { *FAlive = false; }

void TQelFormState::CaptureBounds() {
    const TQelRect b = FWindow.GetBounds();
    unMaximizedLeft = b.Left;
    unMaximizedTop = b.Top;
    unMaximizedWidth = b.Width;
    unMaximizedHeight = b.Height;
}

void TQelFormState::WMSize(TWindowState state, std::int32_t width, std::int32_t height) {
    const TWindowState previous = newWindowState;
    newWindowState = state;
    if (state == TWindowState::wsNormal) {
        unMaximizedWidth = width;
        unMaximizedHeight = height;
    }
    if (state == previous) return;
    const TNotifyEvent& e = state == TWindowState::wsNormal      ? OnNormalize
                            : state == TWindowState::wsMinimized ? OnMinimize
                                                                 : OnMaximize;
    if (e) e(Sender);
    if (previous == TWindowState::wsMinimized && OnRestore) OnRestore(Sender);
}

void TQelFormState::WMMove(std::int32_t left, std::int32_t top, TWindowState state) {
    if (state != TWindowState::wsNormal) return;
    unMaximizedLeft = left;
    unMaximizedTop = top;
}

void TQelFormState::BecameVisible() {
    if (FAfterFormShowFired) return;
    std::weak_ptr<bool> alive = FAlive;
    qel::platform::main_loop().post([this, alive] {
        const auto a = alive.lock();
        if (!a || !*a || FAfterFormShowFired) return;
        FAfterFormShowFired = true;
        if (OnAfterFormShow) OnAfterFormShow(Sender);
    });
}

void TQelFormState::SaveSizeInfo(TMemIniFile* ini, const std::string& section) const {
    if (!ini) return;
    ini->WriteInteger(section, "left", unMaximizedLeft);
    ini->WriteInteger(section, "top", unMaximizedTop);
    if (FWindow.IsSizeable()) {
        ini->WriteInteger(section, "width", unMaximizedWidth);
        ini->WriteInteger(section, "height", unMaximizedHeight);
    }
    ini->WriteInteger(section, "WindowState", static_cast<std::int32_t>(FWindow.GetWindowState()));
}

void TQelFormState::SaveSizeInfo(const TRegistryKey& key) const {
    const auto root = RegistryRoot::CurrentUser;
    auto put = [&](const char* name, std::int32_t v) {
        return Registry::write_dword(root, key.Path, name, static_cast<std::uint32_t>(v));
    };
    if (!put("left", unMaximizedLeft)) return;  // the key cannot be opened
    put("top", unMaximizedTop);
    if (FWindow.IsSizeable()) {
        put("width", unMaximizedWidth);
        put("height", unMaximizedHeight);
    }
    put("WindowState", static_cast<std::int32_t>(FWindow.GetWindowState()));
}

void TQelFormState::SaveSizeInfo(TXMLInifile* xml, const std::string& nodePath) const {
    if (!xml) return;
    const auto previous = xml->RootNode();
    xml->setRootNode(nodePath, true, true);
    xml->writeInteger("left", unMaximizedLeft);
    xml->writeInteger("top", unMaximizedTop);
    if (FWindow.IsSizeable()) {
        xml->writeInteger("width", unMaximizedWidth);
        xml->writeInteger("height", unMaximizedHeight);
    }
    xml->writeInteger("WindowState", static_cast<std::int32_t>(FWindow.GetWindowState()));
    xml->setRootNode(previous);
}

void TQelFormState::applyBounds() {
    TQelRect b = FWindow.GetBounds();
    b.Left = unMaximizedLeft;
    b.Top = unMaximizedTop;
    if (FWindow.IsSizeable()) {
        b.Width = unMaximizedWidth;
        b.Height = unMaximizedHeight;
    }
    FWindow.SetBounds(b);
}

void TQelFormState::applyState(std::int32_t stored) {
    // A window stored minimized comes back normal.
    const TWindowState s = stored == 2 ? TWindowState::wsMaximized : TWindowState::wsNormal;
    FWindow.SetWindowState(s);
}

void TQelFormState::forceWindowOnMonitor() {
    const TQelRect b = FWindow.GetBounds();
    const TQelRect forced = ForceRectOnMonitors(b, FWindow.Monitors());
    if (forced == b) return;
    FWindow.SetBounds(forced);
    if (FWindow.GetWindowState() == TWindowState::wsNormal) {
        unMaximizedLeft = forced.Left;
        unMaximizedTop = forced.Top;
    }
}

void TQelFormState::LoadSizeInfo(TMemIniFile* ini, const std::string& section) {
    if (!ini) return;
    const bool placed = ini->ValueExists(section, "left") && ini->ValueExists(section, "top");
    unMaximizedLeft = ini->ReadInteger(section, "left", unMaximizedLeft);
    unMaximizedTop = ini->ReadInteger(section, "top", unMaximizedTop);
    if (FWindow.IsSizeable()) {
        unMaximizedWidth = ini->ReadInteger(section, "width", unMaximizedWidth);
        unMaximizedHeight = ini->ReadInteger(section, "height", unMaximizedHeight);
    }
    applyBounds();
    // A window with no place stored yet opens over its owner, not where it was made.
    if (!placed) {
        FWindow.CentreOnOwner();
        const TQelRect b = FWindow.GetBounds();
        unMaximizedLeft = b.Left;
        unMaximizedTop = b.Top;
    }
    forceWindowOnMonitor();
    applyState(ini->ReadInteger(section, "WindowState", static_cast<std::int32_t>(FWindow.GetWindowState())));
}

void TQelFormState::loadSizeInfo(const TRegistryKey& key) {
    const auto root = RegistryRoot::CurrentUser;
    if (!Registry::key_exists(root, key.Path)) {
        const TQelRect screen = FWindow.PrimaryScreen();
        TQelRect b = FWindow.GetBounds();
        b.Left = (screen.Width - b.Width) / 2;
        b.Top = (screen.Height - b.Height) / 2;
        FWindow.SetBounds(b);
        return;
    }
    auto get = [&](const char* name, std::int32_t& into) {
        if (auto v = Registry::read_dword(root, key.Path, name)) into = static_cast<std::int32_t>(*v);
    };
    get("left", unMaximizedLeft);
    get("top", unMaximizedTop);
    if (FWindow.IsSizeable()) {
        get("width", unMaximizedWidth);
        get("Height", unMaximizedHeight);
    }
    applyBounds();
    forceWindowOnMonitor();
    if (auto v = Registry::read_dword(root, key.Path, "WindowState")) applyState(static_cast<std::int32_t>(*v));
}

void TQelFormState::loadSizeInfo(TXMLInifile* xml, const std::string& nodePath) {
    if (!xml) return;
    const auto previous = xml->RootNode();
    xml->setRootNode(nodePath, true, true);
    unMaximizedLeft = xml->readInteger("left", unMaximizedLeft);
    unMaximizedTop = xml->readInteger("top", unMaximizedTop);
    if (FWindow.IsSizeable()) {
        unMaximizedWidth = xml->readInteger("width", unMaximizedWidth);
        unMaximizedHeight = xml->readInteger("height", unMaximizedHeight);
    }
    const std::int32_t state = xml->readInteger("WindowState", static_cast<std::int32_t>(FWindow.GetWindowState()));
    xml->setRootNode(previous);
    applyBounds();
    forceWindowOnMonitor();
    applyState(state);
}

std::string RunProgramErrorText(int err, const std::string& program) {
    const char* text = nullptr;
    switch (err) {
    case ENOENT: case ENOTDIR: text = "The system cannot find the file specified."; break;
    case EMFILE: case ENFILE: text = "The system cannot open the file."; break;
    case EACCES: case EPERM: text = "Access is denied."; break;
    case ENOMEM: case E2BIG: text = "Not enough storage is available to process this command."; break;
    case ENOEXEC: text = "An attempt was made to load a program with an incorrect format."; break;
    case ENODEV: case ENXIO: text = "The system cannot find the drive specified."; break;
    case EBUSY: case EAGAIN: text = "The device is not ready."; break;
    case EIO: text = "The drive cannot locate a specific area or track on the disk."; break;
    case ENOMEDIUM: text = "The specified disk or diskette cannot be accessed."; break;
    case EMEDIUMTYPE: text = "Program stopped because alternate diskette was not inserted."; break;
    case ELIBEXEC: text = "Cannot run %s in Windows NT mode."; break;
    case ELIBBAD: text = "The operating system cannot run %s."; break;
    case EISDIR: text = "%s is not a valid Windows NT application."; break;
    default: return std::to_string(err);
    }
    std::string s(text);
    if (const auto at = s.find("%s"); at != std::string::npos) s.replace(at, 2, program);
    return s;
}

int RunProgram(const std::string& program, const std::vector<std::string>& parameters,
               const std::string& folder) {
    const fs::path prog(program);
    std::string path = program;
    qel::platform::SpawnOptions options;
    if (!folder.empty() && isFile((fs::path(folder) / prog.filename()).string())) {
        path = (fs::path(folder) / prog.filename()).string();
    } else if (prog.has_parent_path() && !isFolder(prog.parent_path().string())) {
        path = prog.filename().string();
    }
    options.search_path = path.find('/') == std::string::npos;
    const int pid = qel::platform::spawn_process(path, parameters, options);
    if (pid < 0) throw EOSError(-pid, RunProgramErrorText(-pid, path));
    return pid;
}

int OpenWithShell(const std::string& file, const std::vector<std::string>& parameters,
                  const std::string& folder) {
    std::string path = file;
    if (!folder.empty() && !fs::path(file).is_absolute() && isFile((fs::path(folder) / file).string()))
        path = (fs::path(folder) / file).string();
    int pid;
    if (qel::platform::is_executable_file(path)) {
        qel::platform::SpawnOptions options;
        options.folder = isFolder(folder) ? folder : std::string();
        pid = qel::platform::spawn_process(path, parameters, options);
    } else {
        pid = qel::platform::open_with_desktop(path);
    }
    return pid > 0 ? pid : 0;
}

}  // namespace quorvel
