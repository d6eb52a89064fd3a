// Starting Velora at login: an XDG autostart entry in the user's autostart
// folder, whose Exec line names the running executable, quoted and escaped
// by the Desktop Entry rules so that any path survives.
#pragma once

#include "platform/rtl/rtl_types.h"

// The autostart folder: $XDG_CONFIG_HOME/autostart (~/.config/autostart).
String AutostartFolder();
// The entry's file for Name ("Velora" gives Velora.desktop).
String AutostartEntryPath(const String& Name);

// The Exec value that runs Program with no arguments; empty when the path
// cannot be written in one (a line break in it).
String DesktopExecValue(const String& Program);

bool RunAtStartupExists(const String& Name);
// Writes the entry for Program; false with Error when it cannot be written.
bool SetRunAtStartup(const String& Name, const String& Program, String& Error);
// Removes the entry when it exists; false with Error when it stays.
bool RemoveRunAtStartup(const String& Name, String& Error);

// The running executable, as the kernel names it.
String RunningExecutable();
