#pragma once

#include <QString>

#include <memory>

// Keeps the display awake while something plays. Holders take and give back
// a hold; the display may sleep again once no hold is left.
class ScreenSaverInhibitor {
public:
    virtual ~ScreenSaverInhibitor() = default;

    // The desktop's inhibitor: org.freedesktop.ScreenSaver over the session
    // D-Bus where there is one, otherwise one that only prints a warning.
    static ScreenSaverInhibitor &instance();
    static std::unique_ptr<ScreenSaverInhibitor> createDesktop();

    void acquire();
    void release();
    int holds() const { return m_holds; }
    virtual bool isActive() const = 0;

protected:
    virtual void inhibit(const QString &reason) = 0;
    virtual void uninhibit() = 0;

private:
    int m_holds = 0;
};
