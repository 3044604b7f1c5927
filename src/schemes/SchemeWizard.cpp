#include "schemes/SchemeWizard.h"

#include "data/DataServices.h"
#include "platform/Prompter.h"
#include "schemes/SchemeModel.h"

namespace vorlan {

namespace {
std::optional<PickedRow> pickGoods(Prompter &prompter)
{
    PickRequest request;
    request.mode = KindGoods;
    std::optional<PickedRow> row = prompter.pickCatalogue(request);
    if (row && row->id <= 0)
        return std::nullopt;
    return row;
}
} // namespace

std::optional<int> checkedPositiveNumber(Prompter &prompter, const QString &text, int max)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok) {
        prompter.info(QStringLiteral("Ошибка преобразования числа!"));
        return std::nullopt;
    }
    if (number == 0) {
        prompter.info(QStringLiteral("Указаны нулевые значения!"));
        return std::nullopt;
    }
    if (number < 0) {
        prompter.info(QStringLiteral("Указаны отрицательные значения!"));
        return std::nullopt;
    }
    if (number > max) {
        prompter.info(QStringLiteral("Указано слишком большое значение: %1!").arg(number));
        return std::nullopt;
    }
    return int(number);
}

SchemeWizard::SchemeWizard(Prompter &prompter)
    : m_prompter(prompter)
{
}

qint64 SchemeWizard::MaterialID(int i) const
{
    return i >= 0 && i < m_materials.size() ? m_materials.at(i).id : 0;
}

QString SchemeWizard::MaterialName(int i) const
{
    return i >= 0 && i < m_materials.size() ? m_materials.at(i).name : QString();
}

void SchemeWizard::addMaterial(qint64 id, const QString &name)
{
    m_materials.append({id, name});
}

bool SchemeWizard::btnAddTovarClick()
{
    const std::optional<PickedRow> row = pickGoods(m_prompter);
    if (!row)
        return false;
    addMaterial(row->id, row->name);
    return true;
}

bool SchemeWizard::btnDelTovarClick(int row)
{
    if (row < 0 || row >= m_materials.size())
        return false;
    m_materials.removeAt(row);
    return true;
}

bool SchemeWizard::btnSelMatPLClick()
{
    const std::optional<PickedRow> row = pickGoods(m_prompter);
    if (!row)
        return false;
    m_plate = {row->id, row->name};
    return true;
}

void SchemeWizard::btnDelMatPLClick()
{
    m_plate = {};
}

bool SchemeWizard::btnOkClick()
{
    if (m_materials.isEmpty() || lamellasText.trimmed().isEmpty()
        || heightText.trimmed().isEmpty()) {
        m_prompter.info(QStringLiteral("Не заполнены обязательные поля!"));
        return false;
    }
    // The model keeps at most kMaxSchemeIndex lamellas (a stored scheme loads no more).
    const std::optional<int> lamellas
        = checkedPositiveNumber(m_prompter, lamellasText, int(kMaxSchemeIndex));
    if (!lamellas)
        return false;
    const std::optional<int> height = checkedPositiveNumber(m_prompter, heightText, kMaxHeight);
    if (!height)
        return false;
    m_lamellas = *lamellas;
    m_height = *height;
    return true;
}

} // namespace vorlan
