/*
 * Tests package matching, catalog loading and version parsing on small catalogs built in memory.
 * package writes one catalog entry with a fixed size, hash and location, and make_device builds a
 * device with a fixed instance id and the given ids. Each test runs a table of rows through
 * catalog::load, find_best, is_newer, make_record or parse_version.
 */
#include <gtest/gtest.h>

#include "outside/hexcore/catalog.hpp"
#include "outside/hexcore/match.hpp"

namespace {

using hexcore::catalog;
using hexcore::device;

std::string package(int id, const char* version, const char* date, const char* hwid) {
    // hwid is pasted into the XML as it is, so callers write '&' as "&amp;" or put it inside
    // CDATA.
    return "<package id=\"" + std::to_string(id) + "\" version=\"" + version + "\" date=\"" + date +
           "\" size=\"10\" sha256=\"" + std::string(64, 'a') + "\" location=\"p.cab\" provider=\"P\" description=\"D\">"
           "<hardware-id>" + hwid + "</hardware-id></package>";
}

device make_device(std::vector<std::wstring> hardware, std::vector<std::wstring> compatible) {
    device d;
    d.instance_id = L"PCI\\X\\1";
    d.hardware_ids = std::move(hardware);
    d.compatible_ids = std::move(compatible);
    return d;
}

TEST(matching, ranks_hardware_ids_before_compatible_ids_then_version_then_date) {
    catalog c;
    c.load("<catalog>" + package(1, "9.0.0.0", "2024-01-01", "PCI\\CC_0300") +   // compatible, highest version
               package(2, "2.0.0.0", "2023-01-01", "pci\\ven_1&amp;dev_2") +        // hardware, case differs
               package(3, "2.0.0.0", "2023-06-01", "PCI\\VEN_1&amp;DEV_2") +        // same version, later
               package(4, "1.5.0.0", "2025-01-01", "PCI\\VEN_1&amp;DEV_2&amp;REV_1") + // hardware, lower version
               "</catalog>",
           "test");
    struct row {
        std::vector<std::wstring> hardware, compatible;
        int expected;  // 0: none
    } rows[] = {
        {{L"PCI\\VEN_1&DEV_2&REV_1", L"PCI\\VEN_1&DEV_2"}, {L"PCI\\CC_0300"}, 3},
        {{L"PCI\\VEN_1&DEV_2&REV_1"}, {L"PCI\\CC_0300"}, 4},
        {{L"PCI\\VEN_9"}, {L"PCI\\CC_0300"}, 1},
        {{L"PCI\\VEN_9"}, {L"PCI\\CC_0301"}, 0},
        {{}, {}, 0},
    };
    for (const row& r : rows) {
        const hexcore::best_match m = hexcore::find_best(c, make_device(r.hardware, r.compatible));
        // &r - rows gives the row's index for the failure message.
        EXPECT_EQ(m.pkg ? m.pkg->id : 0, r.expected) << "row " << (&r - rows);
    }
}

TEST(matching, a_package_is_newer_by_version_or_by_date_at_the_same_version) {
    catalog c;
    c.load("<catalog>" + package(1, "2.0.0.0", "2024-03-12", "X") + "</catalog>", "test");
    const hexcore::package& p = *c.find(1);
    struct row {
        const char* version;
        const char* date;
        bool present, newer;
    } rows[] = {
        {"1.9.9.9", "2025-01-01", true, true},   {"2.0.0.0", "2024-03-11", true, true},
        {"2.0.0.0", "2024-03-12", true, false},  {"2.0.0.1", "2020-01-01", true, false},
        {"10.0.0.0", "2020-01-01", true, false}, {"", "", false, true},
    };
    for (const row& r : rows) {
        hexcore::installed_driver d;
        d.present = r.present;
        if (r.present) {
            ASSERT_TRUE(hexcore::parse_version(r.version, d.ver));
            ASSERT_TRUE(hexcore::parse_date(r.date, d.date));
        }
        EXPECT_EQ(hexcore::is_newer(p, d), r.newer) << r.version << " " << r.date;
    }
}

TEST(matching, a_device_without_a_driver_gets_an_empty_installed_version_and_a_stable_id) {
    catalog c;
    c.load("<catalog>" + package(7, "1.2.3.4", "2024-03-12", "X") + "</catalog>", "test");
    device d = make_device({L"X"}, {});
    d.description = L"Thing";
    d.setup_class = L"Display";
    const hx_engine_driver r = hexcore::make_record(d, *c.find(7));
    // A device with no driver gets an empty installed_driver_version.
    EXPECT_EQ(r.installed_driver_version[0], 0);
    EXPECT_EQ(r.device_driver_id, 7);
    EXPECT_EQ(r.device_type, 1);
    EXPECT_EQ(std::wstring(r.available_driver_version), L"1.2.3.4");
    // The build is the fourth number of 1.2.3.4.
    EXPECT_EQ(r.available_driver_version_build, 4);
    EXPECT_EQ(r.available_driver_release_date.wYear, 2024);
    // The id derived from "PCI\\X\\1" equals the one derived from its lowercase form, is
    // non-negative, and differs from the id derived from "PCI\\X\\2".
    EXPECT_EQ(r.device_id, hexcore::device_id_of(L"pci\\x\\1"));  // ids compare without case
    EXPECT_GE(r.device_id, 0);
    EXPECT_NE(hexcore::device_id_of(L"PCI\\X\\2"), r.device_id);
}

TEST(catalog, rejects_what_it_cannot_use_and_says_why) {
    // Each bad catalog must be rejected with a data_error whose text names both the reason and the
    // location passed to load. An id that is empty, an empty CDATA section or only whitespace all
    // count as an empty hardware-id.
    struct row {
        std::string xml, words;
    } rows[] = {
        {"<catalog><package", "is malformed"},
        {"<other/>", "has no catalog element"},
        {"<catalog>" + package(1, "1.x", "2024-01-01", "A") + "</catalog>", "no valid version"},
        {"<catalog>" + package(1, "1.0.0.0", "2024-13-01", "A") + "</catalog>", "no valid date"},
        {"<catalog><package id=\"a\"/></catalog>", "no valid id"},
        {"<catalog>" + package(1, "1.0.0.0", "2024-01-01", "A") + package(1, "2.0.0.0", "2024-01-01", "B") +
             "</catalog>",
         "lists the package id 1 twice"},
        // An id left empty would silently serve nothing.
        {"<catalog>" + package(1, "1.0.0.0", "2024-01-01", "") + "</catalog>", "an empty hardware-id (package 1)"},
        {"<catalog>" + package(1, "1.0.0.0", "2024-01-01", "A") + package(2, "1.0.0.0", "2024-01-01", "<![CDATA[]]>") +
             "</catalog>",
         "an empty hardware-id (package 2)"},
        {"<catalog>" + package(1, "1.0.0.0", "2024-01-01", " \r\n ") + "</catalog>", "an empty hardware-id"},
    };
    for (const row& r : rows) {
        catalog c;
        try {
            c.load(r.xml, "C:\\cat.xml");
            ADD_FAILURE() << "accepted: " << r.xml;
        } catch (const hexcore::data_error& e) {
            EXPECT_NE(std::string(e.what()).find(r.words), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("C:\\cat.xml"), std::string::npos) << e.what();
        }
    }
}

// XML tools write text with '&' and '\' as CDATA, sometimes only part of
// it; every way must serve the same device.
TEST(catalog, reads_a_hardware_id_however_the_xml_writes_it) {
    // All seven spellings must give package 7 and report the device's own id as matched_id. The
    // spellings are an entity, a character reference, CDATA alone or between line ends, text
    // followed by CDATA, two CDATA sections and an embedded comment.
    struct row {
        const char* name;
        const char* id;
    } rows[] = {
        {"references", "PCI\\VEN_1&amp;DEV_2"},
        {"character reference", "PCI\\VEN_1&#38;DEV_2"},
        {"CDATA", "<![CDATA[PCI\\VEN_1&DEV_2]]>"},
        {"CDATA between line ends", "\r\n  <![CDATA[PCI\\VEN_1&DEV_2]]>\r\n"},
        {"text then CDATA", "PCI\\VEN_1<![CDATA[&DEV_2]]>"},
        {"two CDATA sections", "<![CDATA[PCI\\VEN_1]]><![CDATA[&DEV_2]]>"},
        {"a comment inside", "PCI\\VEN_1&amp;<!-- vendor, device -->DEV_2"},
    };
    for (const row& r : rows) {
        catalog c;
        c.load("<catalog>" + package(7, "2.0.0.0", "2024-01-01", r.id) + "</catalog>", "test");
        const hexcore::best_match m = hexcore::find_best(c, make_device({L"PCI\\VEN_1&DEV_2"}, {}));
        EXPECT_EQ(m.pkg ? m.pkg->id : 0, 7) << r.name;
        EXPECT_EQ(m.matched_id, L"PCI\\VEN_1&DEV_2") << r.name;
    }
}

TEST(versions, parse_four_numbers_at_most) {
    // A version has one to four dot-separated numbers, and missing trailing parts become 0, so
    // "10.0" is 10.0.0.0. Five parts, an empty part, letters, empty text and a number as large as
    // 99999999999 are refused.
    struct row {
        const char* text;
        bool ok;
        hexcore::version v;
    } rows[] = {
        {"1.2.3.4", true, {{1, 2, 3, 4}}}, {"10.0", true, {{10, 0, 0, 0}}}, {"1.2.3.4.5", false, {}},
        {"1..2", false, {}},              {"", false, {}},                {"a.b", false, {}},
        {"99999999999", false, {}},
    };
    for (const row& r : rows) {
        hexcore::version v;
        EXPECT_EQ(hexcore::parse_version(r.text, v), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(v, r.v) << r.text;
        }
    }
}

}  // namespace
