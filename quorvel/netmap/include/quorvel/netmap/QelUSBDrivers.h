// The USB driver list of the device-configuration product Devorra: its
// library folder, the models named in "usb-drivers.xml" and the driver
// (.inf) files of each. Installing a driver needs the Windows driver
// installer, which this system does not have: InstallDriverFor reports that
// through OnError and starts nothing.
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
    // and reads the list.
    TUSBDrivers();
    // Reads the list of the given library folder (tests).
    explicit TUSBDrivers(const std::string& devorraLibDir);

    // The library folder for a work folder and the registry value
    // "DevorraLib" (empty: none).
    static std::string DevorraLibDirFor(const std::string& workDir, const std::string& registryValue);

    const std::string& DevorraLibDir() const { return FDevorraLibDir; }
    const std::string& Filename() const { return FFilename; }
    // "Cannot find the Devorra library at ..." when the folder is missing.
    const std::string& LoadError() const { return FLoadError; }
    const std::vector<TUSBEntry>& Entries() const { return FDriverList; }

    std::string getModelList() const;
    std::string getInfFile(const std::string& ModelName) const;
    std::vector<std::string> getInfFiles(const std::string& ModelName) const;
    void InstallDriverFor(const std::string& ModelName);

    std::function<void(const std::string& ErrMessage)> OnError;

private:
    void Load();

    std::vector<TUSBEntry> FDriverList;
    std::string FDevorraLibDir;
    std::string FFilename = "usb-drivers.xml";
    std::string FLoadError;
};

}  // namespace quorvel
