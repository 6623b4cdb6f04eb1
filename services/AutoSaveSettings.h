#pragma once

// What autosave and crash detection read and write in the program's
// settings file: the crash flag and the interval. The program's settings
// class provides it, so that autosave needs nothing of the application
// shell.
class AutoSaveSettings
{
public:
    virtual ~AutoSaveSettings() = default;

    // True when the last run ended normally (true when never written).
    virtual bool shutdownAppNormal() const = 0;
    // The interval in minutes; 0: no autosave.
    virtual int autoSaveMinutes() const = 0;
    // Each returns false when the write failed (the user was told).
    virtual bool setShutdownAppNormal(bool normal, bool withPermissionStep = true) = 0;
    virtual bool setAutoSaveMinutes(int minutes) = 0;
    virtual bool setAutoSaveNone() = 0;
};
