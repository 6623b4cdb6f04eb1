#pragma once

#include "AutoSaveSettings.h"

#include <QString>

#include <climits>

class Dialogs;
class QWidget;

// The settings file "setting.ini" of the data directory, typed. Every read
// and write goes through the helpers of Param.h, so nothing is cached and
// every copy of the editor sees the latest value. The writes that must stay
// writable for every user of the computer run the permission step after
// them; a write that fails tells the user once, in Russian, and the program
// goes on.
class Settings : public AutoSaveSettings
{
public:
    static constexpr const char* kFileName = "setting.ini";
    static constexpr const char* kSection = "options";
    static constexpr const char* kAutoSaveTime = "AutoSaveTime";
    static constexpr const char* kAutoVerUpdate = "AutoVerUpdate";
    static constexpr const char* kShutdownAppNormal = "ShutdownAppNormal";
    static constexpr const char* kUpdate = "update";
    static constexpr const char* kAutoSaveNone = "none";
    // The lesson's length in minutes, chosen in the lesson table's strip.
    static constexpr const char* kLessonLength = "LessonLength";
    static constexpr int kDefaultLessonLength = 45;

    // `filePath`: the settings file's full path. Messages go through `dialogs`.
    Settings(QString filePath, Dialogs& dialogs, QWidget* parent = nullptr);

    QString filePath() const { return m_path; }

    // Minutes as text, or "none" (the default), as stored.
    QString autoSaveTime() const;
    // The autosave interval in minutes, 0 for none: anything but a whole
    // number from 1 to kMaxAutoSaveMinutes ("none" among them) is none. A
    // number the menu does not offer is kept.
    int autoSaveMinutes() const override;
    static constexpr int kMaxAutoSaveMinutes = INT_MAX / 60000;
    bool autoVerUpdate() const;              // default false
    bool shutdownAppNormal() const override; // default true
    bool update() const;                     // default false
    // Minutes; the default when absent or not a whole number.
    int lessonLength() const;

    // Each returns false when the write failed (the user was told).
    bool setAutoSaveMinutes(int minutes) override; // with the permission step
    bool setAutoSaveNone() override;               // with the permission step
    bool setAutoVerUpdate(bool on);                // with the permission step
    // The start-up and close writes run the permission step; the write made
    // when this run's autosave file is removed does not.
    bool setShutdownAppNormal(bool normal, bool withPermissionStep = true) override;
    bool setUpdate(bool on);           // no permission step
    bool setLessonLength(int minutes); // with the permission step

    // Lets every local user read and write the settings file.
    void permissionStep();

    // Suppresses the message of a failed write (the user already knows that
    // the data directory is missing).
    void setQuietFailures(bool quiet) { m_reported = quiet; }
    bool writeFailed() const { return m_failed; }

private:
    // The Param helpers write integers and Booleans as these same texts.
    bool write(const char* key, const QString& value, bool withPermissionStep);
    bool report(bool ok, const QString& error);

    QString m_path;
    Dialogs& m_dialogs;
    QWidget* m_parent;
    bool m_reported = false;
    bool m_failed = false;
};
