// What the main-window tests share: where the programs and the server
// library are built, and a free loopback port for the hosted server.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "qel/platform/os.h"

namespace maintest {

inline std::string BinDir() {
    if (const char* d = std::getenv("QEL_BIN_DIR")) return d;
    return (std::filesystem::path(qel::platform::program_path()).parent_path().parent_path() / "bin")
        .string();
}

inline std::uint16_t FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Two languages of the program's own texts under dir/Quorvel/4.5: English
// and German (Germany) with the main window's status, title, connect and
// program and help texts, the toolbar's Add button and the Collect page's
// column captions and "What to Collect" group.
inline void WriteTestLanguages(const std::filesystem::path& dir) {
    const auto folder = dir / "Quorvel" / "4.5";
    std::filesystem::create_directories(folder);
    auto file = [&](const char* name, const char* id, bool german) {
        std::ofstream out(folder / name);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<stringfile product=\"Quorvel\" version=\"4.5\" "
               "languageid=\""
            << id << "\" CharSet=\"1\">\n";
        struct Row {
            const char *key, *english, *german;
        };
        auto group = [&](const char* g, std::initializer_list<Row> rows) {
            out << "  <group name=\"" << g << "\">\n";
            for (const Row& r : rows)
                out << "    <string name=\"" << r.key << "\"><english>" << r.english
                    << "</english><translated>" << (german ? r.german : "") << "</translated></string>\n";
            out << "  </group>\n";
        };
        group("Main", {{"STR_Disconnected", "Disconnected", "Getrennt"},
                       {"STR_Connecting", "Connecting", "Verbinde"},
                       {"STR_ConnectTime", "Connection Time ", "Verbindungszeit "},
                       {"STR_Titlebar", "%s Datalogger Support Software", "%s Datenlogger-Software"},
                       {"STR_ConnectCaption", "&amp;Connect", "&amp;Verbinden"},
                       {"STR_DisconnectCaption", "Dis&amp;connect", "&amp;Trennen"},
                       {"STR_ConnectHint", "Connect to Datalogger", "Mit dem Datenlogger verbinden"},
                       {"STR_DisconnectHint", "Disconnect from Datalogger", "Vom Datenlogger trennen"},
                       {"STR_NoProgram", "No Program", "Kein Programm"},
                       {"STR_ProgramUnknown", "Unknown", "Unbekannt"},
                       {"STR_Help", "Help", "Hilfe"}});
        group("FormMain",
              {{"BtnAdd.Caption", "Add", "Neu"}, {"BtnAdd.Hint", "Add Datalogger", "Datenlogger anlegen"}});
        group("Collect", {{"STR_Table", "Table", "Tabelle"}, {"STR_FileName", "File Name", "Dateiname"}});
        group("FormCollect", {{"gbWhat2Coll.Caption", "What to Collect", "Was abrufen"},
                              {"rbAllData.Caption", "All data from datalogger", "Alle Daten vom Datenlogger"},
                              {"BtnCollect.Caption", "Start Data Collection", "Datenabruf starten"}});
        group("Options", {{"cbHints.Caption", "Show Hints", "Hinweise anzeigen"}});
        group("FormKiroWizard", {{"BtnCancel.Caption", "Cancel", "Abbrechen"}});
        group("FormCommFailed", {{"Label2.Caption", "Log Error Messages", "Fehlermeldungen"}});
        out << "</stringfile>\n";
    };
    file("Quorvel_en.STR", "127", false);
    file("Quorvel_de.STR", "1031", true);
}

}  // namespace maintest
