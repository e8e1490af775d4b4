<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>AboutPane</name>
    <message>
        <location filename="../settings/AboutPane.qml" line="+35"/>
        <source>Larkspindle</source>
        <comment>app name</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppPicker</name>
    <message>
        <location filename="../settings/AppPicker.qml" line="+21"/>
        <location line="+2"/>
        <source>Search apps</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FocusHelp</name>
    <message>
        <location filename="../settings/FocusHelp.qml" line="+42"/>
        <source>This scene turns on when your desktop’s Do Not Disturb turns on, and off when it turns off. Any other automation can open these two addresses, for example a keyboard shortcut that runs xdg-open with one:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>To turn it on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>To turn it off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Opened with xdg-open, an address takes effect at once, without asking.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Open Keyboard Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FocusStep</name>
    <message>
        <location filename="../settings/FocusStep.qml" line="+18"/>
        <source>, open this address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+28"/>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GeneralPane</name>
    <message>
        <location filename="../settings/GeneralPane.qml" line="+23"/>
        <source>Startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+4"/>
        <source>Launch at login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Software updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Check for Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+5"/>
        <source>Check for updates automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Permissions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>System audio access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Needed to capture and change each app’s audio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Open Settings…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeptAppRow</name>
    <message>
        <location filename="../settings/KeptAppRow.qml" line="+47"/>
        <source> volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Stop keeping </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OBSSettings</name>
    <message>
        <location filename="../settings/OBSSettings.qml" line="+13"/>
        <location line="+13"/>
        <source>OBS WebSocket password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Optional</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlayingIndicator</name>
    <message>
        <location filename="../popover/PlayingIndicator.qml" line="+16"/>
        <source>Playing</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PopoverTab</name>
    <message>
        <location filename="../popover/PopoverTab.qml" line="+66"/>
        <source>%1 muted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PopoverView</name>
    <message>
        <location filename="../popover/PopoverView.qml" line="+51"/>
        <source>Larkspindle</source>
        <comment>app name</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Unmute all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+49"/>
        <source>Apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+127"/>
        <location line="+3"/>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PopoverWindow</name>
    <message>
        <location filename="../popover/PopoverWindow.qml" line="+19"/>
        <source>Larkspindle</source>
        <comment>window title</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SceneChips</name>
    <message>
        <location filename="../popover/SceneChips.qml" line="+73"/>
        <source>Turns the scene off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Turns the scene on</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SceneDetail</name>
    <message>
        <location filename="../settings/SceneDetail.qml" line="+42"/>
        <location line="+1"/>
        <source>Choose an icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Scene name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Keep playing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+17"/>
        <location line="+7"/>
        <source>Everything else</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-6"/>
        <source>Other apps and system sounds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Add App…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Turn on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+7"/>
        <source>Turn on automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Focus automation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>How to Set Up…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <location line="+5"/>
        <source>On a schedule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+31"/>
        <source>Keyboard shortcut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+5"/>
        <source>Show in tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-4"/>
        <source>Adds it to the scene buttons in the popover.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>When a scene turns off, every app goes back to the volume it had before.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScenesPane</name>
    <message>
        <location filename="../settings/ScenesPane.qml" line="+46"/>
        <source>Scenes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+1"/>
        <source>Add a scene</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <location line="+1"/>
        <source>Delete the selected scene</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+45"/>
        <source>No Scenes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Add a scene to choose which apps keep playing.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScheduleEditor</name>
    <message>
        <location filename="../settings/ScheduleEditor.qml" line="+16"/>
        <source>Days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+36"/>
        <source>Starts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Ends</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SearchField</name>
    <message>
        <location filename="../popover/SearchField.qml" line="+38"/>
        <location line="+6"/>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Clear search</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsWindow</name>
    <message>
        <location filename="../settings/SettingsWindow.qml" line="+61"/>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Scenes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ShortcutRecorder</name>
    <message>
        <location filename="../settings/ShortcutRecorder.qml" line="+29"/>
        <source>Remove shortcut</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SourceRow</name>
    <message>
        <location filename="../popover/SourceRow.qml" line="+92"/>
        <source>Can’t change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Muted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>This app sends its sound straight to one device, so its mute and volume can’t take effect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>%1 volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+41"/>
        <source>Unmute %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Mute %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TimeRow</name>
    <message>
        <location filename="../settings/TimeRow.qml" line="+23"/>
        <source> hour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source> minute</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WelcomeView</name>
    <message>
        <location filename="../welcome/WelcomeView.qml" line="+41"/>
        <source>Welcome to Larkspindle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Audio access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+49"/>
        <location line="+7"/>
        <source>Allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Open Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Allow…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+25"/>
        <location line="+9"/>
        <source>Open at login</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WelcomeWindow</name>
    <message>
        <location filename="../welcome/WelcomeWindow.qml" line="+13"/>
        <source>Welcome to Larkspindle</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>lk::MenuBarIcon</name>
    <message>
        <location filename="../MenuBarIcon.cpp" line="+19"/>
        <source>Larkspindle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Larkspindle, %1 is on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Larkspindle, some apps are quieted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>lk::PermissionNoteState</name>
    <message>
        <location filename="../popover/PermissionNoteState.cpp" line="+21"/>
        <source>Allow Audio Access…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Open Privacy Settings…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>lk::SceneChipModel</name>
    <message>
        <location filename="../popover/SceneChipModel.cpp" line="+30"/>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>lk::SourceListModel</name>
    <message>
        <location filename="../popover/SourceListModel.cpp" line="+143"/>
        <source>RESULTS · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>SYSTEM SOUNDS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>OPEN APPS · %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Nothing is making sound.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>No sounds match “%1”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>No apps match “%1”</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>lk::SourceRowState</name>
    <message>
        <location filename="../popover/SourceRowState.cpp" line="+51"/>
        <source>%1%</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>lk::Windows</name>
    <message>
        <location filename="../../app/Windows.cpp" line="+100"/>
        <source>Open Larkspindle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
