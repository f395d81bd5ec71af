/*
 * Checks which peer addresses the access control lets through, first with no configuration and
 * then with a table of black and white list settings.
 */
#include "webtask/task/AccessControlService.h"

#include <gtest/gtest.h>

using webtask::AccessControlConfig;
using webtask::AccessControlService;

namespace {
// The first octet sits in the highest byte: CB, 00, 71, 09 is 203, 0, 113, 9.
const qk::net::IpAddress A(0xCB007109u); // 203.0.113.9
const qk::net::IpAddress B(0xCB00710Au); // 203.0.113.10
} // namespace

TEST(AccessControlServiceTest, EveryPeerPassesByDefault) {
    AccessControlService acs;
    EXPECT_TRUE(acs.isAllowed(A));
    EXPECT_TRUE(acs.isAllowed(qk::net::IpAddress(0u)));
}

TEST(AccessControlServiceTest, ListsDecideByTheirSwitches) {
    struct Case {
        bool black, white;
        bool aInBlack, aInWhite;
        bool allowA, allowB;
    } cases[] = {
        {true, false, true, false, false, true},   // black list on: A refused
        {false, false, true, false, true, true},   // switched off: ignored
        {false, true, false, false, false, false}, // empty white list refuses all
        {false, true, false, true, true, false},   // white list: only A
        {true, true, true, true, true, false},     // white wins over black
    };
    // B is in neither list, so allowB shows how a setting treats an unlisted peer: the first row
    // passes it, the fourth refuses it.
    for (const Case& c : cases) {
        AccessControlConfig config;
        config.blackListEnabled = c.black;
        config.whiteListEnabled = c.white;
        if (c.aInBlack) {
            config.blackList.append(A);
        }
        if (c.aInWhite) {
            config.whiteList.append(A);
        }
        // A new service for each row keeps settings from carrying over.
        AccessControlService acs;
        acs.setConfig(config);
        EXPECT_EQ(acs.isAllowed(A), c.allowA);
        EXPECT_EQ(acs.isAllowed(B), c.allowB);
    }
}
