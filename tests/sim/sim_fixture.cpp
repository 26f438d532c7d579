// The UDP fixture of the simulator tests.
#include "tests/sim/sim_fixture.h"

#include "app/model/param_desc.h"
#include "app/protocol/frame.h"
#include "app/protocol/util.h"

namespace simtest {

// The space before the name and the "=" after it keep a short name from matching inside a longer
// one: "sent" is not found in " pushes_sent=1". A counter with no space before it also gives -1.
long long stat_of(const std::string &stats, const std::string &name)
{
    const std::string key = " " + name + "=";
    size_t at = stats.find(key);
    return at == std::string::npos ? -1 : std::stoll(stats.substr(at + key.size()));
}

void udp_sim_test::start(const std::vector<std::string> &extra)
{
    std::vector<std::string> args = {"--udp", "0", "--bind", "127.0.0.1"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(sim.start(args));
    ASSERT_NE(sim.udp_port, 0);
}

bytes_t udp_sim_test::ask(const bytes_t &frame)
{
    EXPECT_TRUE(client.send_to(frame, sim.udp_port));
    return client.recv().value_or(bytes_t{});
}

std::string udp_sim_test::stats()
{
    return sim.command("stats");
}

std::vector<uint16_t> udp_sim_test::read_values(const std::vector<uint16_t> &ids)
{
    // A reply that timed out, fails its check or has another type gives an empty vector, not a
    // test failure of its own.
    bytes_t reply = ask(make_frame(MSG_PARAM_READ, words(ids)));
    std::vector<uint16_t> values;
    if (!frame_check(reply.data(), static_cast<int32_t>(reply.size())) || frame_type(reply) != MSG_PARAM_READ)
        return values;
    std::vector<uint16_t> known;
    for (uint16_t id : ids)
        if (id <= PARAM_ID_LAST)
            known.push_back(id);
    // The payload is pairs of two big-endian words, id then value, so each step takes 4 bytes.
    bytes_t p = frame_payload(reply);
    for (size_t i = 0; i + 4 <= p.size() && i / 4 < known.size(); i += 4) {
        EXPECT_EQ(util_load16_be(&p[i]), known[i / 4]);
        values.push_back(util_load16_be(&p[i + 2]));
    }
    return values;
}

} // namespace simtest
