/*
 * Makes the default service objects; every factory call returns a new shared instance, so a caller
 * that wants one service must keep its pointer.
 */
#include "kestel_src/platform_services.h"

namespace kestel {

namespace ns_admob {
namespace {
class admob_mock final : public iadmob_handler {};
}  // namespace
std::shared_ptr<iadmob_handler> make_admob_mock() { return std::make_shared<admob_mock>(); }
}  // namespace ns_admob

std::shared_ptr<kestel_ios_gamecenter> make_gamecenter() { return std::make_shared<kestel_ios_gamecenter>(); }

std::shared_ptr<vibrator_impl> make_vibrator() { return std::make_shared<vibrator_impl>(); }

}  // namespace kestel
