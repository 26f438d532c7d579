// The simulated mixer's memory: factory state, parameter access, settings, scene call and
// save, and the staging of a scene written by a transfer.
#include "tools/mixer_sim/sim_state.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/model/chan.h"
#include "app/model/names.h"
#include "app/model/preset.h"

namespace {

// Settings of a mixer fresh from the factory; the device name is given at creation.
const std::vector<sim_setting_t> SIM_FACTORY_SETTINGS = {
    {"DEVNAME", ""},
    {"FW_VER", "1.0.0"},
    {"FW_BUILD", "sim"},
    {"LAYER", "0"},
    {"PWD", ""},
    {"SCENEKEYLOCK", "OFF"},
    {"ETH_DHCP", "on"},
    {"ETH_IP", "192.168.1.100"},
    {"ETH_NETMASK", "255.255.255.0"},
    {"ETH_GATEWAY", "192.168.1.1"},
    {"ETH_DNS", "192.168.1.1"},
    {"AP_SSID", "Mixer-AP"},
    {"AP_KEY", "12345678"},
    {"STA_SSID", ""},
    {"STA_KEY", ""},
    {"APIP", "192.168.4.1"},
    {"DOMAIN", "mixer.local"},
    {"WIFI_MODE", "ap"},
    {"WIFI_DHCP", "on"},
    {"WIFI_IP", "0.0.0.0"},
    {"WIFI_NETMASK", "0.0.0.0"},
    {"WIFI_GATEWAY", "0.0.0.0"},
    {"WIFI_DNS", "0.0.0.0"},
    {"WIFI_STATE", "down"},
};

// The pointer leads into the settings list itself, so it is good only until that list is replaced,
// as sim_state_fill does; null for an unknown key.
sim_setting_t *sim_setting_slot(sim_state_t &st, const std::string &key)
{
    auto it = std::find_if(st.settings.begin(), st.settings.end(), [&](const sim_setting_t &s) { return s.key == key; });
    return it == st.settings.end() ? nullptr : &*it;
}

// Shared by creation and factory reset. It reads defaults and initial_settings, so both must be
// set before the call; limits, held-back reads and the identity are left as they are.
void sim_state_fill(sim_state_t &st)
{
    st.values = st.defaults;
    st.chan_names.fill(std::string());
    for (int32_t i = 0; i < MSG_SCENE_COUNT; ++i) {
        sim_scene_t &scene = st.scenes[static_cast<size_t>(i)];
        scene.values = st.defaults;
        scene.texts.fill(std::string());
        scene.name = "Scene" + std::to_string(i + 1);
    }
    st.settings = st.initial_settings;
    // Scene 0 marks nothing as staged, so a transfer cut off by the reset can't be committed
    // afterwards.
    st.xfer.scene = 0;
}

} // namespace

sim_state_ptr sim_state_create(const std::string &device_name)
{
    auto st = std::make_unique<sim_state_t>();
    preset_build_defaults(st->defaults.data(), PARAM_COUNT);
    // The highest 16-bit value as limit cuts nothing until a lower one is put in.
    st->limits.fill(0xFFFF);
    st->initial_settings = SIM_FACTORY_SETTINGS;
    sim_state_fill(*st);
    // A long name is cut as the program cuts names: at the last whole character that fits.
    const int32_t keep = names_cut(device_name.data(), static_cast<int32_t>(device_name.size()));
    // Only keys already in the list can be set, so this has to follow the fill above.
    sim_setting_set(*st, "DEVNAME", device_name.substr(0, static_cast<size_t>(keep)));
    // Taken again with the name in it, so that a factory reset keeps the device name.
    st->initial_settings = st->settings;
    return st;
}

void sim_state_factory_reset(sim_state_t &st)
{
    sim_state_fill(st);
}

uint16_t sim_state_get(const sim_state_t &st, uint16_t id)
{
    return id <= PARAM_ID_LAST ? st.values[id] : 0;
}

uint16_t sim_state_limited(const sim_state_t &st, uint16_t id, uint16_t value)
{
    return id <= PARAM_ID_LAST ? std::min(value, st.limits[id]) : value;
}

bool sim_state_set(sim_state_t &st, uint16_t id, uint16_t value)
{
    if (id > PARAM_ID_LAST)
        return false;
    // Stored as given: the limit is not applied here but in sim_state_limited.
    st.values[id] = value;
    return true;
}

void sim_state_step_meters(sim_state_t &st, uint32_t step, std::vector<uint16_t> &ids)
{
    // The metered channels: every input, both effect returns, every bus.
    struct meter_chans_t {
        uint8_t chan_type;
        uint8_t count;
    };
    constexpr std::array<meter_chans_t, 3> chans = {{{CHAN_TYPE_INPUT, 26}, {CHAN_TYPE_FX, 2}, {CHAN_TYPE_BUS, 10}}};
    constexpr int32_t span = SIM_METER_HIGH_DB - SIM_METER_LOW_DB + 1;
    constexpr uint32_t rise_db = 3;
    constexpr uint32_t phase_db = 11;
    ids.clear();
    uint32_t n = 0;
    for (const meter_chans_t &c : chans) {
        for (uint8_t index = 0; index < c.count; ++index, ++n) {
            uint8_t half = 0;
            const uint16_t id = chan_meter_ref(c.chan_type, index, &half);
            // The span is 57 levels, -40 to 16. Channel 0 starts at -40, reaches 14 at step 18 (54
            // above the low end) and is back at -40 at step 19 (57 % 57 = 0). Channel 1 runs 11 dB
            // ahead, at -29 on step 0.
            const auto level = static_cast<int8_t>(SIM_METER_LOW_DB + static_cast<int32_t>((step * rise_db + n * phase_db) % span));
            const int32_t shift = half ? 8 : 0;
            // Only this channel's byte changes, as the other half may belong to another channel.
            // The cast to unsigned keeps a negative level from spilling into the upper bits: -40
            // is 0xD8, which in the high half turns 0x1234 into 0xD834.
            st.values[id] = static_cast<uint16_t>((st.values[id] & ~(0xFF << shift)) | (static_cast<uint8_t>(level) << shift));
            // Two channels can share a word, whose id is listed once.
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
    }
}

std::string sim_setting_get(const sim_state_t &st, const std::string &key)
{
    for (const sim_setting_t &s : st.settings)
        if (s.key == key)
            return s.value;
    return std::string();
}

bool sim_setting_known(const sim_state_t &st, const std::string &key)
{
    return std::any_of(st.settings.begin(), st.settings.end(), [&](const sim_setting_t &s) { return s.key == key; });
}

bool sim_setting_set(sim_state_t &st, const std::string &key, const std::string &value)
{
    sim_setting_t *slot = sim_setting_slot(st, key);
    if (!slot)
        return false;
    slot->value = value;
    return true;
}

bool sim_scene_valid(int32_t scene)
{
    return scene >= 1 && scene <= MSG_SCENE_COUNT;
}

// Copies the live values and channel names; the scene keeps its own name.
void sim_scene_save(sim_state_t &st, int32_t scene)
{
    if (!sim_scene_valid(scene))
        return;
    sim_scene_t &slot = st.scenes[static_cast<size_t>(scene - 1)];
    slot.values = st.values;
    slot.texts = st.chan_names;
}

void sim_scene_call(sim_state_t &st, int32_t scene)
{
    if (!sim_scene_valid(scene))
        return;
    const sim_scene_t &slot = st.scenes[static_cast<size_t>(scene - 1)];
    // The lock belongs to the mixer, not the scene: it is carried over the copy. The current scene
    // number is written after the copy too, since the stored values hold whichever number was
    // current when they were saved.
    uint16_t lock = st.values[SIM_PARAM_LOCK];
    st.values = slot.values;
    st.values[SIM_PARAM_LOCK] = lock;
    st.values[SIM_PARAM_CURRENT_SCENE] = static_cast<uint16_t>(scene);
    st.chan_names = slot.texts;
}

sim_scene_t &sim_xfer_stage(sim_state_t &st, int32_t scene)
{
    // Further calls for the same scene return the same copy, so its blocks add up; another scene
    // number discards what was staged. The number indexes the scenes unchecked, so callers must
    // pass 1..16.
    if (st.xfer.scene != scene) {
        st.xfer.scene = scene;
        st.xfer.data = st.scenes[static_cast<size_t>(scene - 1)];
    }
    return st.xfer.data;
}

void sim_xfer_commit(sim_state_t &st, int32_t scene)
{
    // A commit for a scene other than the staged one changes nothing. The range check also stops
    // scene 0, which would match the "nothing staged" mark.
    if (st.xfer.scene != scene || !sim_scene_valid(scene))
        return;
    // Replaces the stored scene whole, name included; the live values stay until the scene is
    // called.
    st.scenes[static_cast<size_t>(scene - 1)] = st.xfer.data;
    st.xfer.scene = 0;
}

std::string sim_name_from(const uint8_t *bytes, int32_t length)
{
    // A negative length counts as 0 and gives an empty name.
    int32_t n = std::clamp(length, 0, MSG_NAME_MAX);
    const void *nul = n > 0 ? std::memchr(bytes, 0, static_cast<size_t>(n)) : nullptr;
    if (nul)
        n = static_cast<int32_t>(static_cast<const uint8_t *>(nul) - bytes);
    return std::string(reinterpret_cast<const char *>(bytes), static_cast<size_t>(n));
}
