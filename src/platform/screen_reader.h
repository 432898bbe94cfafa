#pragma once
// Whether a screen reader listens to the desktop: the accessibility bus says
// so (org.a11y.Status: IsEnabled or ScreenReaderEnabled, set by Orca as it
// starts). Asked once without waiting, then kept up to date from the bus's
// own change signal; no bus means no screen reader.

#include <QObject>

namespace sanguo {

class ScreenReaderStatus final : public QObject {
    Q_OBJECT
public:
    explicit ScreenReaderStatus(QObject* parent = nullptr);
    bool running() const { return enabled_ || screenReader_; }

private slots:
    void changed(const QString& interface, const QVariantMap& properties, const QStringList& invalidated);

private:
    bool enabled_ = false;
    bool screenReader_ = false;
};

}  // namespace sanguo
