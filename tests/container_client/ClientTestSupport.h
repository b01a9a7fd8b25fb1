/* A container client wired to a simulated host through a gateway of its
 * own, for the client's tests. The client calls itself "Caller_BL" 2.5
 * instance "inst-9" and talks to "Q4Container_BL" 1.0; every test ends
 * with no host fault and every reply released. */
#ifndef VERDLES_TESTS_CLIENTTESTSUPPORT_H
#define VERDLES_TESTS_CLIENTTESTSUPPORT_H

#include <gtest/gtest.h>

#include <memory>

#include <VerdlesPanel/container_client/ContainerClient.h>
#include <VerdlesPanel/framework/ExternalGatewayBase.h>
#include <VerdlesPanel/framework/simhost/SimulatedHost.h>

namespace ClientTest {

class HostedClient : public ::testing::Test {
protected:
    // The library's entry points are not needed: the client talks to the
    // host through its gateway only.
    SimulatedHost host{SimulatedHost::EntryPoints{}};
    ExternalGatewayBase gateway;
    std::unique_ptr<ContainerClient> client;

    void SetUp() override
    {
        const InitializationStructure init = host.initializationStructure();
        gateway.registerHost(&init);
        ContainerClientInfo info;
        info.sourceID = "Caller_BL";
        info.sourceVersion = "2.5";
        info.sourceInstanceID = "inst-9";
        info.targetID = "Q4Container_BL";
        info.targetVersion = "1.0";
        client = std::make_unique<ContainerClient>(info, &gateway);
    }

    void TearDown() override
    {
        EXPECT_TRUE(host.faults().empty());
        EXPECT_EQ(host.outstandingReplies(), 0u);
    }

    /* The host answers every message so. */
    void reply(const SimulatedHost::Reply& answer)
    {
        host.route(SimulatedHost::kAny, SimulatedHost::kAny, SimulatedHost::kAny, answer);
    }
};

}  // namespace ClientTest

#endif  // VERDLES_TESTS_CLIENTTESTSUPPORT_H
