/*
 * Checks that a message's debug description is its type name alone, so that passwords, tokens and
 * account names do not reach whatever prints it.
 */
#include <gtest/gtest.h>

#include "rpc/MessageDescription.h"
#include "stelvo_domains.pb.h"
#include "stelvo_events.pb.h"

namespace {

TEST(MessageDescriptionTest, NamesTheTypeAndHidesEveryValue) {
  SetSettingsParams params;
  params.mutable_domain()->set_name("alice@vaultrix.example.com");
  Setting* password = params.add_settings();
  password->set_key(Setting::PASSWORD);
  password->set_value("s3cret");
  EXPECT_EQ(vx::debugDescription(params), "SetSettingsParams");

  SingleUiEvent event;
  event.set_token2fa("token");
  EXPECT_EQ(vx::debugDescription(event), "SingleUiEvent");
  // A nested message described on its own hides its value as well.
  EXPECT_EQ(vx::debugDescription(*password), "Setting");
}

}  // namespace
