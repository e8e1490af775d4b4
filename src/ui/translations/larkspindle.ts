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
    <name>PlayingIndicator</name>
    <message>
        <location filename="../popover/PlayingIndicator.qml" line="+14"/>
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
        <location line="+48"/>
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
    <name>ScenesPane</name>
    <message>
        <location filename="../settings/ScenesPane.qml" line="+15"/>
        <source>Scenes</source>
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
        <location filename="../settings/SettingsWindow.qml" line="+58"/>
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
        <location filename="../popover/SourceRowState.cpp" line="+48"/>
        <source>%1%</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>lk::Windows</name>
    <message>
        <location filename="../../app/Windows.cpp" line="+70"/>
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
