#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The subtitle size of the subtitle dialog: whole steps between 10 and 60,
// each stored at once as decimal text ("19.0"). A stored size that is not a
// number within those bounds (never written here) starts again from 20.
class SettingSubtitleController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double size READ size NOTIFY sizeChanged)
public:
    explicit SettingSubtitleController(QObject *parent = nullptr);

    static constexpr double kMinSize = 10.0;
    static constexpr double kMaxSize = 60.0;
    static constexpr double kDefaultSize = 20.0;
    // The size the dialog starts from, given the stored text.
    static double startSize(const QString &stored);

    double size() const { return m_size; }
    Q_INVOKABLE void increase() { step(1); }
    Q_INVOKABLE void decrease() { step(-1); }

signals:
    void sizeChanged();

private:
    void step(int delta);
    double m_size = kDefaultSize;
};
