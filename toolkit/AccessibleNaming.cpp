#include "AccessibleNaming.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

namespace vexa {

namespace {

    const char* const kNamedProperty = "vexaNamedComboBox";

    class NamedComboBoxAccessible final : public QAccessibleWidget {
    public:
        explicit NamedComboBoxAccessible(QComboBox* box)
            : QAccessibleWidget(box, QAccessible::ComboBox)
        {
        }

        QString text(QAccessible::Text t) const override
        {
            auto* box = static_cast<QComboBox*>(widget());
            switch (t) {
            case QAccessible::Name:
                return box->accessibleName();
            case QAccessible::Value:
                return box->currentText();
            default:
                return QAccessibleWidget::text(t);
            }
        }
    };

    QAccessibleInterface* namedComboBoxFactory(const QString& className, QObject* object)
    {
        if (className == QLatin1String("QComboBox") && object && object->property(kNamedProperty).toBool())
            return new NamedComboBoxAccessible(static_cast<QComboBox*>(object));
        return nullptr;
    }

} // namespace

void nameComboBoxForScreenReaders(QComboBox* box)
{
    static const bool installed = [] {
        QAccessible::installFactory(namedComboBoxFactory);
        return true;
    }();
    Q_UNUSED(installed);
    box->setProperty(kNamedProperty, true);
}

} // namespace vexa
