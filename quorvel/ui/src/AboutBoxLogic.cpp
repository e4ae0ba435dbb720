// The about box and splash screen rules: layout, module list, splash
// geometry and the splash components' close rules.
#include "quorvel/ui/AboutBoxLogic.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorvel {

namespace about_detail {

namespace fs = std::filesystem;

std::string TrimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

void ScanFolder(const fs::path& folder, std::vector<std::string>& files, int depth) {
    if (depth > 64) return;  // a bound against pathological trees
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const fs::directory_entry& entry = *it;
        std::error_code sec;
        const fs::file_status st = entry.symlink_status(sec);
        if (sec) continue;
        if (fs::is_directory(st)) {
            ScanFolder(entry.path(), files, depth + 1);
        } else if (fs::is_regular_file(st) && IsModuleFile(entry.path().string())) {
            const std::string p = entry.path().string();
            if (std::find(files.begin(), files.end(), p) == files.end()) files.push_back(p);
        }
    }
}

std::string LocalFileTime(const std::string& path) {
    std::error_code ec;
    const auto ft = fs::last_write_time(path, ec);
    if (ec) return {};
    const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        ft - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t t = std::chrono::system_clock::to_time_t(sys);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    TDateTimeParts parts;
    parts.year = tm.tm_year + 1900;
    parts.month = tm.tm_mon + 1;
    parts.day = tm.tm_mday;
    parts.hour = tm.tm_hour;
    parts.minute = tm.tm_min;
    parts.second = std::min(tm.tm_sec, 59);
    try {
        return FormatDateTime("ddddd hh:nn:ss", EncodeDateTime(parts));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace about_detail

// ---- layout ----------------------------------------------------------------

void LayoutAboutHorizontal(TAboutLayout& l) {
    int widest = 0;
    for (const TAboutItem* lbl : {&l.product, &l.fileVersion, &l.additional, &l.copyright, &l.website, &l.serverVersion})
        widest = std::max(widest, lbl->width);
    const int w = widest + l.icon.width + 8;
    l.icon.left = (l.clientWidth - w) / 2;
    for (TAboutItem* lbl : {&l.product, &l.fileVersion, &l.additional, &l.copyright, &l.website, &l.serverVersion})
        lbl->left = l.icon.right() + 8;
    l.listVersions.left = l.gap;
    l.listVersions.width = l.clientWidth - 2 * l.gap;
}

void LayoutAboutVertical(TAboutLayout& l) {
    l.topMargin = int(std::lround(l.clientWidth * 0.25));
    int y = l.topMargin + 12;
    const auto place = [&y](TAboutItem& item, int step) {
        if (!item.visible) return;
        item.top = y;
        y = item.bottom() + step;
    };
    place(l.product, 3);
    l.icon.top = l.product.top;
    place(l.fileVersion, 3);
    place(l.additional, 3);
    place(l.serverVersion, 3);
    place(l.copyright, 3);
    place(l.website, 12);
    y += 12;
    // A short text block must not let the buttons run into the icon.
    if (l.icon.visible) y = std::max(y, l.icon.bottom() + 12);
    l.btnVersions.top = y;
    l.btnCustom.top = y;
    place(l.btnOK, 12);
    place(l.listVersions, 0);
    l.clientHeight = y + l.gap;
}

void LayoutAboutButtons(TAboutLayout& l, bool includeVersions, bool includeCustom) {
    int row = l.btnOK.width;
    if (includeVersions) row += l.btnVersions.width + l.gap;
    if (includeCustom) row += l.btnCustom.width + l.gap;
    l.btnOK.left = (l.clientWidth - row) / 2;
    int x = l.btnOK.right() + l.gap;
    if (includeVersions) {
        l.btnVersions.left = x;
        x = l.btnVersions.right() + l.gap;
    }
    if (includeCustom) l.btnCustom.left = x;
}

int AboutCustomButtonWidth(const TAboutLayout& l, int captionTextWidth) {
    return std::max(l.btnOK.width, captionTextWidth + l.topMargin);
}

void ApplyAboutShowState(TAboutLayout& l, TShowState state, bool includeVersions, bool includeCustom) {
    const bool buttons = state != ssSplash;
    l.btnOK.visible = buttons;
    l.btnVersions.visible = buttons && (includeVersions || state == ssVersions);
    l.btnCustom.visible = buttons && includeCustom;
    l.listVersions.visible = state == ssVersions;
}

int AboutBackgroundHeight(int panelWidth, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0) return 0;
    return int(std::lround(double(panelWidth) * pictureHeight / pictureWidth));
}

// ---- module list -------------------------------------------------------------

bool IsDevelopmentProgram(const std::string& fileName) {
    const std::string name = text::fold(fileName);
    auto endsWith = [&](std::string_view end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    for (std::string_view end : {"_bench", "_benchmark", "-replay", "_replay", "_probe", "_test", "_tests"})
        if (endsWith(end)) return true;
    return name.find("_fuzz") != std::string::npos || name.find("fuzz_") != std::string::npos ||
           name.find("-fuzz") != std::string::npos;
}

bool IsModuleFile(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path p(path);
    if (IsDevelopmentProgram(p.filename().string())) return false;
    const std::string ext = text::fold(p.extension().string());
    if (ext == ".dll" || ext == ".exe" || ext == ".ocx" || ext == ".so") return true;
    if (text::fold(p.filename().string()).find(".so.") != std::string::npos) return true;
    std::error_code ec;
    const auto perms = fs::status(p, ec).permissions();
    return !ec && fs::is_regular_file(p, ec) && (perms & fs::perms::owner_exec) != fs::perms::none;
}

std::vector<std::string> ScanModules(std::vector<std::string> folders, const std::vector<std::string>& extraFiles) {
    std::sort(folders.begin(), folders.end());
    std::vector<std::string> files;
    for (const auto& folder : folders) about_detail::ScanFolder(folder, files, 0);
    for (const auto& f : extraFiles)
        if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    std::stable_sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return text::less(std::filesystem::path(a).filename().string(), std::filesystem::path(b).filename().string());
    });
    return files;
}

TModuleRow ModuleRow(const std::string& path, const std::string& notAvailableText) {
    TModuleRow row;
    row.caption = "  " + std::filesystem::path(path).filename().string();
    TQelAppInfo info;
    info.SetFileName(path);
    const std::string& version = info.GetByIndex(TQelAppInfo::FileVersion);
    row.version = info.Valid() && !version.empty() ? version : notAvailableText;
    row.dateTime = about_detail::LocalFileTime(path);
    row.path = path;
    return row;
}

std::string ModuleRowsText(const std::vector<std::string>& captions, const std::vector<TModuleRow>& rows) {
    std::string out;
    for (std::size_t i = 0; i < captions.size(); ++i) out += (i ? "\t" : "") + captions[i];
    out += "\r\n";
    for (const auto& r : rows)
        out += about_detail::TrimBlanks(r.caption) + "\t" + about_detail::TrimBlanks(r.version) + "\t" +
               about_detail::TrimBlanks(r.dateTime) + "\t" + about_detail::TrimBlanks(r.path) + "\r\n";
    return out;
}

// ---- splash geometry ---------------------------------------------------------

TSplashGeometry SplashGeometryFor(int pixelsPerInch, int pictureWidth, int pictureHeight) {
    TSplashGeometry g;
    g.zoom = pixelsPerInch > 0 ? pixelsPerInch / 96.0 : 1.0;
    g.zoomPercent = int(std::lround(g.zoom * 100));
    g.width = int(std::lround(pictureWidth * g.zoom));
    g.height = int(std::lround(pictureHeight * g.zoom));
    g.product = {17.5 * g.zoom, 105.105 * g.zoom, 60.06 * g.zoom};
    g.build = {12.5 * g.zoom, 40.04 * g.zoom, 110.11 * g.zoom};
    g.copyright = {12.5 * g.zoom, 40.04 * g.zoom, 125.125 * g.zoom};
    return g;
}

// ---- splash components -------------------------------------------------------

TQelSplashScreen::TQelSplashScreen(TWindowFactory factory) : FFactory(std::move(factory)), FQelTimer(this) {
    FQelTimer.OnTimer = [this](void*) { TimerTick(); };
}

TQelSplashScreen::~TQelSplashScreen() {
    FQelTimer.SetEnabled(false);
    if (SplashForm) SplashForm->CloseWindow();
}

void TQelSplashScreen::ShowSplash(std::uint32_t minimumMs, bool /*waitForClose*/, TSplashType type) {
    CloseSplash();
    FSplashShowing = true;
    if (FFactory) SplashForm = FFactory(type);
    if (SplashForm) SplashForm->Execute();
    if (minimumMs != 0) {
        FCanClose = false;
        FQelTimer.SetInterval(minimumMs);
        FQelTimer.SetEnabled(true);
    }
}

void TQelSplashScreen::TimerTick() {
    if (!FCanClose) return;
    CloseSplash();
}

void TQelSplashScreen::SetCanClose(bool value) {
    FCanClose = value;
    if (!FQelTimer.Enabled() && value) CloseSplash();
}

void TQelSplashScreen::CloseSplash() {
    FQelTimer.SetEnabled(false);
    if (!SplashForm) {
        FSplashShowing = false;
        return;
    }
    auto form = std::move(SplashForm);
    form->CloseWindow();
    FSplashShowing = false;
}

TAboutSplashRule::TAboutSplashRule(std::function<void()> closeWindow) : FCloseWindow(std::move(closeWindow)), FTimer(this) {
    FTimer.OnTimer = [this](void*) { TimerTick(); };
}

void TAboutSplashRule::ShowSplash(std::uint32_t minimumMs, bool waitForClose) {
    FSplashShowing = true;
    AppCloseOkay = !waitForClose;
    TimerCloseOkay = false;
    FTimer.SetInterval(minimumMs);
    FTimer.SetEnabled(true);
}

void TAboutSplashRule::CloseSplash() {
    AppCloseOkay = true;
    if (TimerCloseOkay && FSplashShowing) {
        FSplashShowing = false;
        if (FCloseWindow) FCloseWindow();
    }
}

void TAboutSplashRule::TimerTick() {
    TimerCloseOkay = true;
    if (AppCloseOkay) {
        FTimer.SetEnabled(false);
        FSplashShowing = false;
        if (FCloseWindow) FCloseWindow();
    }
}

}  // namespace quorvel
