#include "gui/dialogs/fast_choice.h"

#include <optional>
#include <string>

#include <QCheckBox>

#include "gui/app/preferences_writer.h"
#include "core/model/preferences.h"

QString fast_choice_key(const QWidget* dialog)
{
    return QStringLiteral("fast_") + QString::fromLatin1(dialog->metaObject()->className());
}

QCheckBox* make_fast_check_box(QWidget* dialog, const PreferencesWriter& preferences)
{
    auto* box = new QCheckBox(QStringLiteral("高速"), dialog);
    box->setObjectName(QStringLiteral("fast"));
    box->setAccessibleName(QStringLiteral("高速"));
    box->setAccessibleDescription(QStringLiteral("次の手順を前の応答を受けてすぐに送ります"));
    const std::string key = fast_choice_key(dialog).toStdString();
    const std::optional<std::string> stored = tqz::read_preference(preferences.file(), key);
    box->setChecked(stored && tqz::preference_to_int(*stored) == 1);
    QObject::connect(box, &QCheckBox::toggled, box, [&preferences, key](bool on) {
        // A choice that cannot be kept is no reason to stop the operator with a box.
        const tqz::PreferenceWriteResult result = preferences.write(key, on ? 1 : 0);
        if (!result.ok)
            qWarning("tqz470nrv: the choice of 高速 was not kept: %s", result.error.c_str());
    });
    return box;
}
