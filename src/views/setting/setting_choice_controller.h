#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "blocs/localization/localization_bloc.h"

// One choice dialog of the settings: a column of options, one checked, OK and
// Cancel. `dialog` names which: "SettingLayoutWidget", "SettingSortWidget",
// "SettingStreamFormatWidget", "SettingAutomaticWidget", "SettingTimeWidget"
// (a value of the settings store) or "SettingLanguageWidget" (the interface
// language, switched through the language state holder).
//
// Checked at first is the stored value's option (or, while nothing valid is
// stored, the value the program uses then; the stream format has none). The
// language in use is checked in the language list; when the list has no entry
// with its code, the entry the program falls back to ("en", else the first)
// is, so that OK always has a choice to apply. Nothing is stored before OK.
class SettingChoiceController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
    // [{text, value}] in order.
    Q_PROPERTY(QVariantList options READ options NOTIFY dialogChanged)
    Q_PROPERTY(int checkedIndex READ checkedIndex NOTIFY checkedIndexChanged)
public:
    explicit SettingChoiceController(QObject *parent = nullptr);

    // Title (word key and default) and height of a choice dialog's frame;
    // false for a name that is no choice dialog.
    struct Frame {
        QString title;
        int height = 0;
        int rows = 0; // the options listed
    };
    static bool frameOf(const QString &dialog, Frame &frame);
    static QStringList dialogNames();

    QString dialog() const { return m_dialog; }
    void setDialog(const QString &dialog);
    QVariantList options() const { return m_options; }
    int checkedIndex() const { return m_checked; }

    Q_INVOKABLE void choose(int index);
    // Stores (or applies) the checked option; false when none is checked.
    Q_INVOKABLE bool accept();

    // Tests hand in their own language state holder.
    void setLocalization(LocalizationBloc *bloc) { m_localization = bloc; }

signals:
    void dialogChanged();
    void checkedIndexChanged();

private:
    QString m_dialog;
    QVariantList m_options;
    int m_checked = -1;
    QPointer<LocalizationBloc> m_localization;
};
