-- The Ardour 7 session steps of the project's host tests, run by ardour7-lua
-- (ardour_session.py drives them; each step is one process, as a real user's
-- sessions are opened and closed):
--
--   session.lua record  SESSION_DIR SECONDS
--       a new session "zalt" on the dummy backend with one stereo track
--       "Source" holding one take of SECONDS; the take's files are
--       overwritten with the test input afterwards, since headless Ardour
--       imports no files.
--   session.lua insert  SESSION_DIR OUT.wav VST3|LV2 PLUGIN [TITLE=VALUE ...]
--       puts PLUGIN first on "Source", sets the parameters named by their
--       titles (letter case ignored) in plain units, exports the session's
--       range as 32-bit float to OUT.wav and saves.
--   session.lua reopen  SESSION_DIR OUT.wav PLUGIN
--       opens the saved session and exports it again to OUT.wav.
--
-- Every step prints the plug-in's input parameters as
-- "PARAM #<index> <title> = <value>"; a failure ends the process with
-- status 1 and the reason.
local SNAPSHOT, TRACK = "zalt", "Source"
-- The float WAV export preset ardour_session.py writes into the
-- configuration folder.
local FLOAT_PRESET = "4f1e9c52-7d0b-4a63-9e28-b5c7a1d3e690"

local function stop(message) error(message, 0) end

local function need(n, usage)
  for i = 1, n do
    if not arg[i] then stop("usage: session.lua " .. usage) end
  end
end

local function open(dir)
  local s = load_session(dir, SNAPSHOT)
  if not s then stop("Ardour could not open the session in " .. dir) end
  return s
end

local function source_track(s)
  local r = s:route_by_name(TRACK)
  if r:isnil() then stop("the session has no track " .. TRACK) end
  return r
end

local function print_params(proc)
  local plug = proc:to_insert():plugin(0)
  print(string.format("PLUGIN %s (%s)", plug:name(), plug:unique_id()))
  for n = 0, plug:parameter_count() - 1 do
    if plug:parameter_is_control(n) and plug:parameter_is_input(n) then
      local value, refs = ARDOUR.LuaAPI.get_processor_param(proc, n, false)
      print(string.format("PARAM #%d %s = %s", n, plug:parameter_label(n),
                          refs[3] and string.format("%.9g", value) or "?"))
    end
  end
end

local function export(s, path)
  local folder, name = path:match("^(.*)/([^/]+)%.wav$")
  if not folder then stop("the export must be a .wav with a folder: " .. path) end
  local e = s:simple_export()
  -- Without the float preset Ardour would dither to 16 bits.
  if not e:set_preset(FLOAT_PRESET) then stop("Ardour does not know the float WAV export preset") end
  e:set_folder(folder)
  e:set_name(name)
  e:set_range(s:current_start_sample(), s:current_end_sample())
  if not e:check_outputs() then stop("the master bus has no outputs to export") end
  if not e:run_export() then stop("the export to " .. path .. " failed") end
  print("EXPORTED " .. path)
end

local function record(dir, seconds)
  AudioEngine:set_backend("None (Dummy)", "", "")
  local s = create_session(dir, SNAPSHOT, 48000)
  if not s then stop("Ardour could not create a session in " .. dir) end
  local track = s:new_audio_track(2, 2, nil, 1, TRACK, ARDOUR.PresentationInfo.max_order,
                                  ARDOUR.TrackMode.Normal, true, false):front()
  local arm = track:rec_enable_control()
  arm:set_value(1, PBD.GroupControlDisposition.NoGroup)
  s:maybe_enable_record(false)
  s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
  sleep(seconds)
  s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
  for _ = 1, 50 do
    if not s:transport_rolling() then break end
    sleep(0.2)
  end
  -- The butler writes the take's files after the stop.
  sleep(1)
  arm:set_value(0, PBD.GroupControlDisposition.NoGroup)
  s:disable_record(false, false)
  local takes = 0
  for region in track:playlist():region_list():iter() do
    -- Fades would shape the input the plug-in sees at the take's ends.
    local audio = region:to_audioregion()
    audio:set_fade_in_active(false)
    audio:set_fade_out_active(false)
    takes = takes + 1
  end
  if takes ~= 1 then stop("the recording made " .. takes .. " regions, not one") end
  if s:save_state("", false, false, false, false, false) ~= 0 then stop("Ardour could not save the session") end
  print(string.format("RECORDED %d to %d", s:current_start_sample(), s:current_end_sample()))
  close_session()
end

local function insert(dir, out, kind, name, settings)
  local s = open(dir)
  local plugin_type = ARDOUR.PluginType[kind]
  if not plugin_type then stop("no plug-in type " .. kind) end
  local proc = ARDOUR.LuaAPI.new_plugin(s, name, plugin_type, "")
  if proc:isnil() then stop(kind .. " plug-in " .. name .. " is not among those Ardour found") end
  if source_track(s):add_processor_by_index(proc, 0, nil, true) ~= 0 then stop("Ardour could not insert " .. name) end
  local plug = proc:to_insert():plugin(0)
  local index = {}
  for n = 0, plug:parameter_count() - 1 do
    -- Of two equal titles the first in Ardour's list is meant.
    local title = plug:parameter_label(n):lower()
    if plug:parameter_is_control(n) and plug:parameter_is_input(n) and not index[title] then index[title] = n end
  end
  for _, setting in ipairs(settings) do
    local title, value = setting:match("^(.+)=([^=]+)$")
    local n = title and index[title:lower()]
    if not (n and tonumber(value)) then stop("no parameter for the setting " .. setting) end
    if not ARDOUR.LuaAPI.set_processor_param(proc, n, tonumber(value)) then stop("Ardour refused " .. setting) end
  end
  print_params(proc)
  export(s, out)
  if s:save_state("", false, false, false, false, false) ~= 0 then stop("Ardour could not save the session") end
  close_session()
end

local function reopen(dir, out, name)
  local s = open(dir)
  local track, proc = source_track(s), nil
  for i = 0, 15 do
    local p = track:nth_plugin(i)
    if p:isnil() then break end
    if p:to_insert():plugin(0):name() == name then proc = p; break end
  end
  if not proc then stop(name .. " is no longer on " .. TRACK .. " after reopening") end
  print_params(proc)
  export(s, out)
  close_session()
end

local command = arg[1]
table.remove(arg, 1)
if command == "record" then
  need(2, "record SESSION_DIR SECONDS")
  record(arg[1], tonumber(arg[2]))
elseif command == "insert" then
  need(4, "insert SESSION_DIR OUT.wav VST3|LV2 PLUGIN [TITLE=VALUE ...]")
  insert(arg[1], arg[2], arg[3], arg[4], { table.unpack(arg, 5) })
elseif command == "reopen" then
  need(3, "reopen SESSION_DIR OUT.wav PLUGIN")
  reopen(arg[1], arg[2], arg[3])
else
  stop("usage: session.lua record|insert|reopen ...")
end
