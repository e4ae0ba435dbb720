// Checks, queries and text forms over the device settings of the map held
// by the stand-in's built-in world.
#include "NetmapRig.h"

#include "quorvel/client/QelStream.h"

#include <fstream>
#include <sstream>
#include <tuple>

using namespace netmaptest;

namespace {

void ConnectAll(Rig& rig) {
    Codes codes({dsAllSettingsRead});
    rig.settings.Subscribe(&codes);
    rig.Connect();
    ASSERT_TRUE(rig.Until([&] { return codes.count(dsAllSettingsRead) > 0; }, 10000));
    rig.settings.UnSubscribe(&codes);
}

// The devices of the map that hold the setting, in map order.
std::vector<TDevSettings*> Holders(Rig& rig, std::uint32_t id) {
    std::vector<TDevSettings*> out;
    TNetmapDeviceList* list = rig.map.DeviceList();
    for (int i = 0; i < list->Count(); ++i)
        if (TDevSettings* s = rig.settings.GetSettingsForDevice(list->GetItem(i)->DevObjID))
            if (s->GetSettingById(id)) out.push_back(s);
    return out;
}

}  // namespace

// Duplicates of setting 55 (a word): key 0 is none; A, B, A, C gives the
// warning's two parts; ranges name both devices outside them.
TEST(DeviceSettingsChecks, DuplicatesAndRanges) {
    Rig rig;
    ConnectAll(rig);
    auto holders = Holders(rig, 55);
    ASSERT_GE(holders.size(), 3u);
    std::vector<std::string> errors;
    rig.settings.OnError = [&](void*, std::int32_t code, const std::string& text, const std::string&) {
        errors.push_back(std::to_string(code) + "|" + text);
    };
    for (TDevSettings* s : holders) ASSERT_TRUE(s->setTrellanNodeIdentifier(0));
    auto all = rig.map.GetSubTree(0, TOvsDevType::ldiNull);
    EXPECT_FALSE(rig.settings.CheckSubtree(*all, 55, "%s / %s", false));

    for (std::size_t i = 0; i < holders.size(); ++i) ASSERT_TRUE(holders[i]->setTrellanNodeIdentifier(i < 3 ? 7 : 100 + i));
    EXPECT_TRUE(rig.settings.CheckSubtree(*all, 55, "Address used by%s and by %s.", false));
    ASSERT_EQ(errors.size(), 1u);
    const std::string a = holders[0]->Name(), b = holders[1]->Name(), c = holders[2]->Name();
    EXPECT_EQ(errors[0], "12|Address used by " + b + ",  " + c + " and by " + a + ".");
    EXPECT_TRUE(rig.settings.CheckSubtree(*all, 55, "%s", true));
    EXPECT_EQ(errors.size(), 1u);

    std::string devices = "old";
    ASSERT_TRUE(holders[0]->setTrellanNodeIdentifier(0));
    ASSERT_TRUE(holders[1]->setTrellanNodeIdentifier(4095));
    for (std::size_t i = 2; i < holders.size(); ++i) ASSERT_TRUE(holders[i]->setTrellanNodeIdentifier(50));
    EXPECT_TRUE(rig.settings.SettingOutOfRange(55, 1, 4094, devices));
    EXPECT_EQ(devices, a + ", " + b);
    EXPECT_FALSE(rig.settings.SettingOutOfRange(55, 0, 4095, devices));
    EXPECT_EQ(devices, "");
}

// Text keys come from the encoded bytes (letter case counts) while the
// value queries compare as values; only edited settings are listed.
TEST(DeviceSettingsChecks, ValueQueries) {
    Rig rig;
    ConnectAll(rig);
    // A text setting that at least two devices hold.
    std::uint32_t id = 0;
    std::vector<TDevSettings*> ports;
    for (std::uint32_t candidate : {6u, 15u, 66u, 65u, 108u}) {
        ports = Holders(rig, candidate);
        if (ports.size() >= 2) {
            id = candidate;
            break;
        }
    }
    ASSERT_NE(id, 0u);
    std::string field;
    TQelValue ignored;
    ASSERT_TRUE(ports[0]->GetSettingById(id)->GetFieldByIndex(1, field, ignored));
    auto set = [&](TDevSettings* d, const std::u16string& v) {
        rig.settings.BackEditSetting(d->Id(), id, field, TQelValue::Str(v));
    };
    set(ports[0], u"com7");
    set(ports[1], u"COM7");
    for (std::size_t i = 2; i < ports.size(); ++i) set(ports[i], u"x" + std::u16string(1, char16_t('0' + i)));
    auto all = rig.map.GetSubTree(0, TOvsDevType::ldiNull);
    EXPECT_FALSE(rig.settings.CheckSubtree(*all, id, "%s%s", true));
    EXPECT_TRUE(rig.settings.SettingValueExists(id, TQelValue::Str(u"COM7")));
    EXPECT_TRUE(rig.settings.SettingValueExistsInSubtree(ports[1]->Id(), id, TQelValue::Str(u"com7")));
    EXPECT_FALSE(rig.settings.SettingValueExistsInSubtree(999999, id, TQelValue::Str(u"COM7")));

    ports[0]->GetSettingById(id)->SetEdited(false);
    EXPECT_EQ(rig.settings.DevicesWithSetting(id, TQelValue::Str(u"COM7")), ports[1]->Name());

    EXPECT_TRUE(rig.settings.AllDevicesEnabled(false));
    TDevSettings* weir = rig.settings.GetSettingsForDevice("Weir");
    ASSERT_TRUE(weir->setCommEnabled(false));
    EXPECT_FALSE(rig.settings.AllDevicesEnabled(true));
    weir->GetSettingById(22)->SetEdited(false);
    EXPECT_TRUE(rig.settings.AllDevicesEnabled(true));
    EXPECT_FALSE(rig.settings.AllDevicesEnabled(false));
}

// The clipboard script leaves the TCP password and the encryption key out
// and holds every other setting, the security code among them; the settings
// file masks those two and is Windows-1252 with CR LF line ends.
TEST(DeviceSettingsChecks, TextFormsHideSecrets) {
    Rig rig;
    ConnectAll(rig);
    TDevSettings* weir = rig.settings.GetSettingsForDevice("Weir");
    ASSERT_TRUE(weir->setMaxTimeOnLine(60000));
    ASSERT_TRUE(weir->SetSecurityCode("s3cret"));
    for (auto [id, name, value] : {std::tuple<std::uint32_t, const char*, const char*>{116, "tcpPassword", "pw1"},
                                   {130, "trellanEncryptionKey", "k3y"}}) {
        SettingRef secret = weir->GetSettingById(id);
        if (!secret) {
            secret = TSetting::Create();
            secret->SetSettingID(id);
            secret->SetName(name);
            weir->Settings.push_back(secret);
        }
        secret->SetField(name, TQelValue::Str(qel::platform::codepage::utf8_to_utf16(value)));
    }
    ASSERT_TRUE(rig.settings.GetSettingsForDevice("ComPort_1")->setComPortID("K\xC3\xBChl"));

    const std::string clip = weir->GetClipboardString();
    EXPECT_NE(clip.find("set-device-setting <DeviceName>\"Weir\" 2 {  60000 };\r\n"), std::string::npos) << clip;
    EXPECT_NE(clip.find("set-device-setting <DeviceName>\"Weir\" 6 {  \"s3cret\" };\r\n"), std::string::npos) << clip;
    EXPECT_EQ(clip.find("pw1"), std::string::npos);
    EXPECT_EQ(clip.find("k3y"), std::string::npos);
    EXPECT_EQ(clip.find(" 116 {"), std::string::npos);
    EXPECT_EQ(clip.find(" 130 {"), std::string::npos);

    TNetMapDevice* weirDev = rig.map.DeviceList()->GetDevice("Weir");
    const std::string branch = rig.settings.GetBranchClipboardString(weirDev->ParentID);
    EXPECT_NE(branch.find(clip), std::string::npos);
    EXPECT_EQ(rig.settings.GetBranchClipboardString(999999), "");

    const fs::path file = rig.work / "settings.txt";
    rig.settings.WriteSettingsToFile(file.string());
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_EQ(text.rfind("Settings for: ", 0), 0u);
    EXPECT_NE(text.find("Settings for: Weir\r\n"), std::string::npos);
    EXPECT_NE(text.find("securityCode\r\n  s3cret \r\n"), std::string::npos);
    EXPECT_NE(text.find("tcpPassword\r\n  ******** \r\n"), std::string::npos);
    EXPECT_EQ(text.find("pw1"), std::string::npos);
    EXPECT_EQ(text.find("k3y"), std::string::npos);
    EXPECT_EQ(text.find('\n', 0) - 1, text.find('\r', 0));
    EXPECT_NE(text.find("K\xFChl"), std::string::npos);   // Windows-1252
    EXPECT_THROW(rig.settings.WriteSettingsToFile((rig.work / "missing" / "x.txt").string()), std::runtime_error);
}

// The uniqueness rules of the schema over the whole map: setting 55 unique
// within each router's branch. Equal addresses under two routers are no
// duplicate; under one router they are, and the warning names both.
TEST(DeviceSettingsChecks, DuplicatesOverTheWholeMapFollowTheSchema) {
    const fs::path folder = fs::temp_directory_path() / ("qschema-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string schema(settingsdef::BuiltInSettingsText());
    const std::string marker = "setting trellanNodeIdentifier { Id = 55;";
    ASSERT_NE(schema.find(marker), std::string::npos);
    schema.replace(schema.find(marker), marker.size(),
                   marker + " Unique(tnRouter, 'Address used by%s and by %s.');");
    std::ofstream(folder / "Settings.txt") << schema;
    TQelDeviceSettings::SetSchemaFolder(folder.string());
    {
        Rig rig;
        ASSERT_NE(rig.stand().add_device(45, "Router_2", "TrellanPort_1"), 0u);
        ASSERT_NE(rig.stand().add_device(37, "East_Field", "Router_2"), 0u);
        ConnectAll(rig);
        std::vector<std::string> errors;
        rig.settings.OnError = [&](void*, std::int32_t code, const std::string& text, const std::string&) {
            errors.push_back(std::to_string(code) + "|" + text);
        };
        auto address = [&](const char* name, std::uint16_t v) {
            TDevSettings* s = rig.settings.GetSettingsForDevice(name);
            ASSERT_NE(s, nullptr) << name;
            ASSERT_TRUE(s->setTrellanNodeIdentifier(v)) << name;
        };
        EXPECT_FALSE(rig.settings.CheckForDuplicateSettings());  // every address 0: no key
        address("Router_1", 5), address("Router_2", 6), address("North_Field", 7), address("East_Field", 7);
        address("South_Field", 8);
        EXPECT_FALSE(rig.settings.CheckForDuplicateSettings());
        EXPECT_TRUE(errors.empty());
        address("South_Field", 7);
        EXPECT_TRUE(rig.settings.CheckForDuplicateSettings());
        EXPECT_EQ(errors, (std::vector<std::string>{"12|Address used by South_Field and by North_Field."}));
    }
    TQelDeviceSettings::SetSchemaFolder("");
    fs::remove_all(folder);
}
