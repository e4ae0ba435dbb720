// The USB driver list of the device-configuration product Devorra: its
// library folder, the models named in "usb-drivers.xml" and the driver
// (.inf) files of each, and the driver installer of the maker's common
// folder started for a model's driver folders.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

struct TUSBEntry {
    std::int32_t driver_type = 0;
    std::string model;
    std::string inf_file;  // relative to the library folder; empty when it would lead outside
};

class TUSBDrivers {
public:
    // Finds the library folder (Devorra 2.11's work folder and the registry)
    // and the common folder, and reads the list.
    TUSBDrivers();
    // Reads the list of the given library folder; the installer is looked
    // for in commonDir (tests).
    explicit TUSBDrivers(const std::string& devorraLibDir, const std::string& commonDir = {});

    // The library folder for a work folder and the registry value
    // "DevorraLib" (empty: none): the value without its first language
    // folder "\en" when set, else the work folder's parent +
    // "/Lib/DevorraLib".
    static std::string DevorraLibDirFor(const std::string& workDir, const std::string& registryValue);

    const std::string& DevorraLibDir() const { return FDevorraLibDir; }
    const std::string& Filename() const { return FFilename; }
    // "Cannot find the Devorra library at ..." when the folder is missing.
    const std::string& LoadError() const { return FLoadError; }
    const std::vector<TUSBEntry>& Entries() const { return FDriverList; }

    std::string getModelList() const;
    std::string getInfFile(const std::string& ModelName) const;
    std::vector<std::string> getInfFiles(const std::string& ModelName) const;
    // The folders of a model's driver files (with a trailing "/"), each
    // once, in list order.
    std::vector<std::string> DriverFolders(const std::string& ModelName) const;
    // Starts the installer of the common folder once per driver folder
    // ("/Path" and the folder), without waiting; OnError with the
    // installer's path + " not found." when it is missing.
    void InstallDriverFor(const std::string& ModelName);
    // The installer's file name for this system.
    static std::string InstallerName();

    std::function<void(const std::string& ErrMessage)> OnError;

private:
    void Load();

    std::vector<TUSBEntry> FDriverList;
    std::string FDevorraLibDir;
    std::string FCommonDir;
    std::string FFilename = "usb-drivers.xml";
    std::string FLoadError;
};

}  // namespace quorvel
