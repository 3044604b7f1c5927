#pragma once

#include "platform/Prompter.h"

#include <functional>

class QWidget;

namespace vorlan {

// The real prompter: Qt message and input boxes owned by the given window. The pickers are
// provided by the catalogue windows, which register themselves here.
class QtPrompter : public Prompter
{
public:
    using Picker = std::function<std::optional<PickedRow>(const PickRequest &, QWidget *owner)>;

    explicit QtPrompter(std::function<QWidget *()> owner = {});
    void info(const QString &text) override;
    bool confirm(const QString &text) override;
    std::optional<QString> input(const QString &title, const QString &prompt,
                                 const QString &defaultText) override;
    std::optional<PickedRow> pickSelection(const PickRequest &request) override;
    std::optional<PickedRow> pickCatalogue(const PickRequest &request) override;
    void error(const QString &text) override;

    void setSelectionPicker(Picker picker) { m_selection = std::move(picker); }
    void setCataloguePicker(Picker picker) { m_catalogue = std::move(picker); }

    // Message texts use "\r" for line breaks.
    static QString displayText(const QString &text);

private:
    QWidget *owner() const;
    std::function<QWidget *()> m_owner;
    Picker m_selection;
    Picker m_catalogue;
};

} // namespace vorlan
