-- Run twice by ardour-host-presets.sh in Ardour's headless Lua interpreter, for one plug-in
-- format: first factory presets are loaded from Ardour's own preset list in the order A, B, A, B
-- and the session is saved; then a second run opens that session again. After each step every
-- control Ardour shows must read the value the plug-in holds.
local format = os.getenv("KORVANE_FORMAT")
local dir = os.getenv("KORVANE_SESSION")
local expected_dir = os.getenv("KORVANE_EXPECTED")
local reload = os.getenv("KORVANE_STEP") == "reload"
local A, B = "Dub Spiral", "Vocal Slap"

-- One line a parameter: ID, name, kind, value in real units, value normalised.
local function expected(preset)
  local values = {}
  for line in io.lines(expected_dir .. "/" .. preset .. ".tsv") do
    local id, name, _, real, normalised = line:match("^([^\t]+)\t([^\t]+)\t([^\t]+)\t([^\t]+)\t([^\t]+)$")
    -- Ardour shows an LV2 control in the port's units, a VST3 parameter normalised.
    local value = tonumber(format == "VST3" and normalised or real)
    values[name] = { id = id, value = value }
  end
  return values
end

local session

local function letCyclesRun()
  local until_ = AudioEngine:processed_samples() + 3 * session:get_block_size()
  while AudioEngine:processed_samples() < until_ do
    ARDOUR.LuaAPI.usleep(1000)
  end
end

-- Both what the plug-in object reports and what the control (panel, automation, session) holds.
local function check(proc, preset, step)
  local want = expected(preset)
  local plug = proc:to_insert():plugin(0)
  local seen, failures = 0, {}
  for n = 0, plug:parameter_count() - 1 do
    local i, found = plug:nth_parameter(n, false)
    local label = found[2] and plug:parameter_label(i)
    if label and plug:parameter_is_input(i) and want[label] ~= nil then
      seen = seen + 1
      local control = proc:to_automatable():automation_control(
        Evoral.Parameter(ARDOUR.AutomationType.PluginAutomation, 0, i), false)
      local reported = ARDOUR.LuaAPI.get_processor_param(proc, n, false)
      for source, got in pairs({ plugin = reported, control = control:get_value() }) do
        if math.abs(got - want[label].value) > 1e-4 * math.max(1, math.abs(want[label].value)) then
          failures[#failures + 1] = string.format("%s (%s) expect %g got %g", label, source, want[label].value, got)
        end
      end
    end
  end
  -- The bypass is the host's own switch in LV2, so one fewer control there.
  assert(seen >= 23, string.format("%s: only %d of the parameters are controls", step, seen))
  assert(#failures == 0, step .. ": " .. table.concat(failures, ", "))
  print(string.format("%s: %d controls read the preset's values", step, seen))
end

AudioEngine:set_backend("None (Dummy)", "", "")
if reload then
  session = load_session(dir, "presets")
  assert(session ~= nil, "the saved session does not load")
  letCyclesRun()
  local route = session:route_by_name("echo")
  assert(not route:isnil(), "the reloaded session has no track")
  check(route:nth_plugin(0), B, "after the reload")
  return
end

session = create_session(dir, "presets", 48000)
assert(session ~= nil, "no session")
assert(AudioEngine:running(), "the engine does not run")
local tracks = session:new_audio_track(2, 2, nil, 1, "echo", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true, false)
local kind = format == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local processor = ARDOUR.LuaAPI.new_plugin(session, "Korvane", kind, "")
assert(not processor:isnil(), "Ardour does not list the " .. format .. " plug-in")
assert(tracks:front():add_processor_by_index(processor, 0, nil, true) == 0, "the plug-in was not added")

local insert = processor:to_insert():plugin(0)
for n, preset in ipairs({ A, B, A, B }) do
  local record = insert:preset_by_label(preset)
  assert(record ~= nil, "Ardour lists no preset " .. preset)
  assert(insert:load_preset(record), "the preset " .. preset .. " did not load")
  letCyclesRun()
  check(processor, preset, string.format("load %d (%s)", n, preset))
end
assert(session:save_state("", false, false, false, false, false) == 0, "the session was not saved")
