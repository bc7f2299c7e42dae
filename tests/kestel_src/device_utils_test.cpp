/*
 * Checks the device helpers on a desktop system: choosing the machine's own network addresses,
 * deriving language tags from the locale variables, filtering links, and turning a vibration
 * length into a tap. Address selection is tested first on hand-written interface lists, so the
 * expected results don't depend on the host, and then once through the real lookup, steered by an
 * environment variable. The locale cases also work through the process environment, which a
 * fixture saves, clears and restores around each test. The vibration case follows a tap from the
 * request, through the job queue, to the counter it raises.
 */
#include "kestel_src/device_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kestel_src/detail/self_ips.h"
#include "kestel_src/env.h"

namespace {

namespace au = kestel::apple_util;
using au::detail::interface_address_t;

// Pairs of standard types bring their own equality and gtest printing, so one assertion covers
// addresses, validity and order.
std::vector<std::pair<bool, std::string>> flat(std::vector<au::self_ip_t> const& ips) {
    std::vector<std::pair<bool, std::string>> out;
    for (auto const& ip : ips) out.emplace_back(ip.valid, ip.address);
    return out;
}

TEST(SelfIps, TheNamedInterfaceOrElseTheFirstOneUpThatIsNotTheLoopback) {
    std::vector<interface_address_t> const listed{
        {.interface = "lo", .address = "127.0.0.1", .up = true, .loopback = true},
        {.interface = "eth0", .address = "10.0.0.2", .up = false},
        {.interface = "wlan0", .address = "192.168.1.20", .up = true},
        {.interface = "eth0", .address = "10.0.0.3", .up = false},
        {.interface = "wlan0", .address = "192.168.7.1", .up = true},
    };
    using ips = std::vector<std::pair<bool, std::string>>;
    // With no name given, lo is skipped as the loopback and eth0 as down, so wlan0 wins and both
    // of its addresses are returned, although an eth0 entry lies between them.
    EXPECT_EQ(flat(au::detail::select_self_ips(listed, "")), (ips{{true, "192.168.1.20"}, {true, "192.168.7.1"}}));
    // A named interface is taken even when it is down.
    EXPECT_EQ(flat(au::detail::select_self_ips(listed, "eth0")), (ips{{true, "10.0.0.2"}, {true, "10.0.0.3"}}));
    // Naming the loopback does return it, but with its address marked invalid.
    EXPECT_EQ(flat(au::detail::select_self_ips(listed, "lo")), (ips{{false, "127.0.0.1"}}));
    EXPECT_TRUE(au::detail::select_self_ips(listed, "en0").empty());
    EXPECT_TRUE(au::detail::select_self_ips({listed[0]}, "").empty());
}

TEST(SelfIps, InvalidAddressesGoLastInTheirOrder) {
    std::vector<interface_address_t> const listed{
        {.interface = "en0", .address = "127.0.0.0", .up = true},
        {.interface = "en0", .address = "10.1.1.1", .up = true},
        {.interface = "en0", .address = "127.0.0.1", .up = true},
        {.interface = "en0", .address = "10.1.1.2", .up = true},
    };
    using ips = std::vector<std::pair<bool, std::string>>;
    EXPECT_EQ(flat(au::detail::select_self_ips(listed, "en0")),
              (ips{{true, "10.1.1.1"}, {true, "10.1.1.2"}, {false, "127.0.0.0"}, {false, "127.0.0.1"}}));
}

TEST(SelfIps, ValidityOfAnAddressText) {
    for (char const* valid : {"192.168.0.1", "127.0.0.2", "0.0.0.0"}) EXPECT_TRUE(au::is_valid_self_ip(valid)) << valid;
    for (char const* invalid : {"", "127.0.0.1", "127.0.0.0", "10.0.1", "1.2.3.4.5"})
        EXPECT_FALSE(au::is_valid_self_ip(invalid)) << invalid;
}

TEST(SelfIps, InterfaceSettingPicksTheLoopback) {
    // Each test case runs in a process of its own, so the variable stays with this case.
    setenv("ZUV_NET_INTERFACE", "lo", 1);
    auto const ips = au::get_self_ips();
    // Unset before the ASSERT, which leaves the test on failure and would skip any cleanup placed
    // after it.
    unsetenv("ZUV_NET_INTERFACE");
    ASSERT_EQ(ips.size(), 1u);
    EXPECT_FALSE(ips[0].valid);
    EXPECT_EQ(ips[0].address, "127.0.0.1");

    setenv("ZUV_NET_INTERFACE", "no-such-interface0", 1);
    EXPECT_TRUE(au::get_self_ips().empty());
    unsetenv("ZUV_NET_INTERFACE");
}

// The system's languages come from the locale variables; each case sets them and puts them back.
class PreferredLocales : public ::testing::Test {
protected:
    void SetUp() override {
        for (char const* name : variables_) {
            char const* value = std::getenv(name);
            // The value is copied before unsetenv, which may invalidate the pointer from getenv.
            // An empty optional keeps "unset" distinct from "set to an empty string".
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(variables_); ++i) {
            if (saved_[i])
                setenv(variables_[i], saved_[i]->c_str(), 1);
            else
                unsetenv(variables_[i]);
        }
    }

    // saved_ is filled in this order, and TearDown pairs the two by index.
    static constexpr char const* variables_[] = {"LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(PreferredLocales, TagsAreTheLanguageWithTheRegionWhenNamed) {
    struct case_t {
        char const* lang;
        char const* language;  // nullptr: unset
        std::vector<std::string> tags;
    };
    case_t const cases[] = {
        {"sv", nullptr, {"sv"}},
        {"de.UTF-8", nullptr, {"de"}},
        // The region stays on the tag, as on the phone.
        {"sv_SE.UTF-8", nullptr, {"sv-SE"}},
        {"ja_JP.UTF-8", nullptr, {"ja-JP"}},
        // LANG first, then the fallbacks of LANGUAGE in their order.
        {"sv_SE.UTF-8", "fr:de", {"sv-SE", "fr", "de"}},
        // No language at all.
        {"C.UTF-8", nullptr, {}},
    };
    for (case_t const& c : cases) {
        // Both variables are written for every row, so the "fr:de" of one row can't leak into the
        // next.
        setenv("LANG", c.lang, 1);
        if (c.language)
            setenv("LANGUAGE", c.language, 1);
        else
            unsetenv("LANGUAGE");
        EXPECT_EQ(au::preferred_locales(), c.tags) << c.lang << " " << (c.language ? c.language : "-");
    }
}

TEST(OpenUrl, OnlyWebLinksAreHandedOn) {
    for (char const* url : {"https://example.org/zuvella", "http://example.org", "HTTPS://EXAMPLE.ORG"})
        EXPECT_TRUE(au::is_web_url(url)) << url;
    // Near misses count too: a scheme with no host, a leading space, and a scheme that merely
    // starts with "http".
    for (char const* url : {"", "https://", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.org",
                            "steam://run/1", " https://example.org", "httpx://a"})
        EXPECT_FALSE(au::is_web_url(url)) << url;
    au::open_url("file:///etc/passwd");  // refused before anything is started
}

TEST(Vibrator, DurationPicksTheStyle) {
    struct case_t {
        int ms;
        au::eimpact_style style;
    };
    // The values sit on both sides of each threshold: 4 is light, 5 to 9 medium, 10 and up heavy.
    // A negative length falls into light.
    for (auto const& c : {case_t{-1, au::eimpact_style::light}, case_t{4, au::eimpact_style::light},
                          case_t{5, au::eimpact_style::medium}, case_t{9, au::eimpact_style::medium},
                          case_t{10, au::eimpact_style::heavy}, case_t{50, au::eimpact_style::heavy}})
        EXPECT_EQ(au::impact_style_for(c.ms), c.style) << c.ms;
}

TEST(Vibrator, TapFiresOnTheMainThreadOnly) {
    kestel::env& env = kestel::env::create_if_missing();
    au::vibrator const vibrator(env.vibrator());
    vibrator.vibrate(env, 50);
    // Still zero, because vibrate only queues a job; the count rises when that job is run below.
    EXPECT_EQ(env.vibrator()->impacts, 0u);
    auto jobs = env.take_main_thread_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0](env);  // no controller is selected: nothing rumbles
    EXPECT_EQ(env.vibrator()->impacts, 1u);
    kestel::env::destroy();
}

}  // namespace
