-- ardour7-lua ardour_preset.lua <session-dir> <preset label> [<preset label> ...]
--
-- A new session with one stereo track; Zalt is inserted once per preset label,
-- the preset is loaded through Ardour's own preset list (which it fills from
-- the .vstpreset files in its VST 3 preset folders), and every input
-- parameter is printed as "VALUE <label> #<index> <title> = <value>".
AudioEngine:set_backend("None (Dummy)", "", "")
local dir = arg[1]
if not (dir and arg[2]) then error("usage: ardour_preset.lua <session-dir> <preset label>...", 0) end
local s = create_session(dir, "presetcheck", 48000)
if not s then error("create_session failed: " .. dir, 0) end
local track = s:new_audio_track(2, 2, nil, 1, "In", ARDOUR.PresentationInfo.max_order,
                                 ARDOUR.TrackMode.Normal, true, false):front()
for i = 2, #arg do
  local label = arg[i]
  local proc = ARDOUR.LuaAPI.new_plugin(s, "Zalt", ARDOUR.PluginType.VST3, "")
  if proc:isnil() then error("Zalt is not among Ardour's VST 3 plug-ins (scan?)", 0) end
  if track:add_processor_by_index(proc, 0, nil, true) ~= 0 then error("add_processor_by_index failed", 0) end
  local plug = proc:to_insert():plugin(0)
  local preset = plug:preset_by_label(label)
  if not preset.valid then error("Ardour lists no preset labelled " .. label, 0) end
  if not plug:load_preset(preset) then error("Ardour could not load preset " .. label, 0) end
  print("LOADED " .. label .. " from " .. preset.uri)
  for n = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(n) and plug:parameter_is_input(n) then
      local value, refs = ARDOUR.LuaAPI.get_processor_param(proc, n, false)
      if not refs[3] then error("no value for parameter " .. n, 0) end
      print(string.format("VALUE %s #%d %s = %.9g", label, n, plug:parameter_label(n), value))
    end
  end
end
close_session()
