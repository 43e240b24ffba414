#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "shared/utils/enums.h"

#include "blocs/content/content_bloc.h"

// A list dialog over one section of the open playlist: rows of the section's
// items (`rows`, [{id, title}]), a set of chosen ids and a bulk button.
// `section` is "channel", "movie" or "series". The two settings dialogs below
// differ in what the rows are, what is chosen at first and what OK does.
class SectionChoiceController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QStringList chosen READ chosen NOTIFY chosenChanged)
    // The bulk button reads "Unselect All" exactly when every listed row is
    // chosen (and there is a row); otherwise "Select All".
    Q_PROPERTY(bool unselectMode READ unselectMode NOTIFY chosenChanged)
public:
    QString section() const { return contentsTypeName(m_type); }
    void setSection(const QString &section);
    QVariantList rows() const { return m_rows; }
    QStringList chosen() const { return m_chosen; }
    bool unselectMode() const;

    // A row was tapped: its id is chosen, or no longer chosen.
    Q_INVOKABLE void tap(const QString &id);
    // Select All adds every listed id; Unselect All removes them. Chosen ids
    // that are not listed (another section's) stay as they are.
    Q_INVOKABLE void bulk();
    Q_INVOKABLE virtual bool accept() = 0;

    // Tests hand in their own content state holder.
    void setBloc(ContentBloc *bloc);

signals:
    void rowsChanged();
    void chosenChanged();

protected:
    explicit SectionChoiceController(QObject *parent);
    // The rows of the section and the ids chosen at first.
    virtual void load() = 0;
    QStringList listedIds() const;
    void setChosen(QStringList ids);

    ContentsType m_type = ContentsType::none;
    QPointer<ContentBloc> m_bloc;
    QVariantList m_rows;
    QStringList m_chosen;
};

// Clear History: the section's watched items; none chosen at first. OK drops
// the chosen ones' watched marks (and resume positions) through the content state.
class SettingClearController : public SectionChoiceController {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SettingClearController(QObject *parent = nullptr);
    Q_INVOKABLE bool accept() override;

protected:
    void load() override;
};

// Hide Categories: the section's categories (the virtual ones left out);
// chosen are the hidden ids, read from the open playlist's one list for all
// three sections. Tapping a row and the bulk button both keep the other
// sections' hidden categories. OK stores the list; with no playlist open
// there is nothing to store and OK gives false.
class LockCategoryController : public SectionChoiceController {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit LockCategoryController(QObject *parent = nullptr);
    Q_INVOKABLE bool accept() override;

protected:
    void load() override;
};
