// An IPv4 address control: four number fields of 0..255 between dots. It takes an address
// as people type or paste it: "." or a third digit moves on to the next field, and a whole
// dotted address ("192.168.1.10") typed or pasted into a field fills that field and the ones
// after it. When return_pressed is connected, Enter in a field is reported through it and
// goes no further (the dialog's default button is not pressed).
#pragma once

#include <array>

#include <QWidget>

#include "core/model/config_image.h"

class QLineEdit;

class IpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // The fields' accessible names: `name` and the field's number ("Host IP Address 1"..4).
    void set_accessible_names(const QString& name);

    // An empty field counts as 0.
    tqz::Ipv4 address() const;
    void set_address(const tqz::Ipv4& address);
    void clear();

    QLineEdit* field(int index) const { return fields_[static_cast<std::size_t>(index)]; }

signals:
    void return_pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take_text(int index, const QString& text);
    void move_to(int index, bool select);

    std::array<QLineEdit*, 4> fields_{};
};
