-- Run by ardour-preset-load.sh in Ardour's headless Lua interpreter: a preset of the VST3 is
-- saved, the values are changed, the preset is loaded. The load must return and bring back
-- every value it holds.
AudioEngine:set_backend("None (Dummy)", "", "")
local session = create_session(os.getenv("KORVANE_SESSION"), "presets", 48000)
assert(session ~= nil, "no session")
assert(AudioEngine:running(), "the engine does not run")
local tracks = session:new_audio_track(2, 2, nil, 1, "echo", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true, false)
local plugin = ARDOUR.LuaAPI.new_plugin(session, "Korvane", ARDOUR.PluginType.VST3, "")
assert(not plugin:isnil(), "Ardour does not list the plug-in")
assert(tracks:front():add_processor_by_index(plugin, 0, nil, true) == 0, "the plug-in was not added")
local insert = plugin:to_insert():plugin(0)

-- Ardour hands control changes to the plug-in in its process cycles: a few must have run.
local function letCyclesRun()
  local until_ = AudioEngine:processed_samples() + 3 * session:get_block_size()
  while AudioEngine:processed_samples() < until_ do
    ARDOUR.LuaAPI.usleep(1000)
  end
end

-- Controls (rate, feedback, bass) with a value to save and another to change to; normalised.
local cases = { { 1, 0.7, 0.2 }, { 4, 0.35, 0.9 }, { 8, 0.8, 0.1 } }
for _, c in ipairs(cases) do
  ARDOUR.LuaAPI.set_processor_param(plugin, c[1], c[2])
end
letCyclesRun()
insert:save_preset("preset load")
for _, c in ipairs(cases) do
  ARDOUR.LuaAPI.set_processor_param(plugin, c[1], c[3])
end
letCyclesRun()
local record = insert:preset_by_label("preset load")
assert(record ~= nil, "the saved preset is not listed")
assert(insert:load_preset(record), "the preset did not load")
for _, c in ipairs(cases) do
  local value = ARDOUR.LuaAPI.get_processor_param(plugin, c[1], true)
  assert(math.abs(value - c[2]) < 1e-3,
         string.format("control %d reads %f after the load, not %f", c[1], value, c[2]))
end
print("the preset load returned and brought back every value")
