/*
 * Checks that headless desktop services accept http and https addresses, refuse the other kinds
 * tried here, and let a test read accepted addresses and clipboard text back.
 */
#include "platform/ui/DesktopServices.h"

#include <gtest/gtest.h>

using namespace Platform::UI;

TEST(DesktopServices, HeadlessAddressesAreRecordedAndOnlyWebAddressesOpen) {
    ASSERT_TRUE(DesktopServices::Headless());
    // The records are static and shared, so entries left by another test would break the exact
    // list comparison.
    DesktopServices::ClearRecords();
    EXPECT_TRUE(DesktopServices::OpenUrl("https://example.org/notice?id=3"));
    EXPECT_TRUE(DesktopServices::OpenUrl("HTTP://example.org"));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "", "https://a b",
                                "https://x\n--flag", "mailto:a@b"}) {
        EXPECT_FALSE(DesktopServices::OpenUrl(refused)) << refused;
    }
    // Refused addresses leave no entry, and accepted ones keep their order and letter case.
    EXPECT_EQ(DesktopServices::OpenedUrls(),
              (std::vector<std::string>{"https://example.org/notice?id=3", "HTTP://example.org"}));
    DesktopServices::SetClipboardText("邀请码 1234");
    EXPECT_EQ(DesktopServices::ClipboardText(), "邀请码 1234");
    DesktopServices::ClearRecords();
    EXPECT_TRUE(DesktopServices::OpenedUrls().empty());
}
