// Key=value requests: a read answers each key with its value, a write stores the known
// settings and is confirmed by sending its text back, a command is carried out and answered
// with its "CMD" line and a "RESULT" line.
#include "tools/mixer_sim/sim_kv.h"

#include <array>
#include <vector>

#include "app/protocol/kv_reader.h"

namespace {

constexpr int32_t SIM_KV_FIELD_SIZE = 64;

struct sim_kv_pair_t {
    std::string key;
    std::string value;
};

std::vector<sim_kv_pair_t> sim_kv_parse(const char *text, int32_t length)
{
    std::vector<sim_kv_pair_t> pairs;
    kv_reader_ptr reader = kv_open(text, static_cast<uint32_t>(length));
    std::array<char, SIM_KV_FIELD_SIZE> key{};
    std::array<char, SIM_KV_FIELD_SIZE> value{};
    while (kv_next(reader.get(), key.data(), SIM_KV_FIELD_SIZE, value.data(), SIM_KV_FIELD_SIZE))
        pairs.push_back({key.data(), value.data()});
    kv_close(reader);
    return pairs;
}

std::string sim_kv_lookup(const std::vector<sim_kv_pair_t> &pairs, const std::string &key)
{
    for (const sim_kv_pair_t &p : pairs)
        if (p.key == key)
            return p.value;
    return std::string();
}

// Appends "KEY=VALUE\n" when the line still fits a read reply; lines that do not fit are left out.
void sim_kv_append(std::string &out, const std::string &key, const std::string &value)
{
    std::string line = key + "=" + value + "\n";
    if (static_cast<int32_t>(out.size() + line.size()) <= MSG_KV_READ_MAX)
        out += line;
}

// The lock state is the mixer's parameter; the password is never given out.
std::string sim_kv_read_value(const sim_state_t &st, const std::string &key)
{
    if (key == "LOCK")
        return sim_state_get(st, SIM_PARAM_LOCK) ? "ON" : "OFF";
    if (key == "PWD")
        return std::string();
    return sim_setting_get(st, key);
}

// Settings that a plain write may change: the firmware is fixed, and the password changes only
// through its command.
bool sim_kv_writable(const sim_state_t &st, const std::string &key)
{
    return key != "FW_VER" && key != "FW_BUILD" && key != "PWD" && sim_setting_known(st, key);
}

bool sim_kv_command(sim_state_t &st, const std::string &name, const std::vector<sim_kv_pair_t> &pairs, std::string &extra)
{
    const bool pwd_ok = sim_kv_lookup(pairs, "PWD") == sim_setting_get(st, "PWD");
    const std::string lock = sim_kv_lookup(pairs, "LOCK");
    if (name == "CHGPWD") {
        if (!pwd_ok)
            return false;
        sim_setting_set(st, "PWD", sim_kv_lookup(pairs, "NEWPWD"));
        return true;
    }
    if (name == "CHGLOCK") {
        if (!pwd_ok || (lock != "ON" && lock != "OFF"))
            return false;
        sim_state_set(st, SIM_PARAM_LOCK, lock == "ON" ? 1 : 0);
        return true;
    }
    if (name == "FORCELOCK") {
        if (lock != "ON")
            return false;
        sim_state_set(st, SIM_PARAM_LOCK, 1);
        return true;
    }
    if (name == "SCENEKEYLOCK") {
        const std::string want = sim_kv_lookup(pairs, "SCENEKEYLOCK");
        if (want == "ON" || want == "OFF")
            sim_setting_set(st, "SCENEKEYLOCK", want);
        else if (!want.empty())
            return false;
        sim_kv_append(extra, "SCENEKEYLOCK", sim_setting_get(st, "SCENEKEYLOCK"));
        return true;
    }
    return false;
}

} // namespace

std::string sim_kv_answer(sim_state_t &st, const char *text, int32_t length, uint8_t type)
{
    if (length <= 0)
        return std::string();
    const std::vector<sim_kv_pair_t> pairs = sim_kv_parse(text, length);
    if (pairs.empty())
        return std::string();

    std::string out;
    if (pairs.front().key == "CMD") {
        const std::string &name = pairs.front().value;
        std::string extra;
        bool ok = sim_kv_command(st, name, pairs, extra);
        sim_kv_append(out, "CMD", name);
        out += extra;
        sim_kv_append(out, "RESULT", ok ? SIM_KV_RESULT_OK : SIM_KV_RESULT_ERR);
        return out;
    }
    if (type == MSG_KV_WRITE) {
        for (const sim_kv_pair_t &p : pairs)
            if (sim_kv_writable(st, p.key))
                sim_setting_set(st, p.key, p.value);
        return std::string(text, static_cast<size_t>(length));
    }
    for (const sim_kv_pair_t &p : pairs)
        sim_kv_append(out, p.key, sim_kv_read_value(st, p.key));
    return out;
}
