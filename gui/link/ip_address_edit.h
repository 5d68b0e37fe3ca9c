// An IPv4 address control: four number fields of 0..255 between dots.
#pragma once

#include <array>

#include <QWidget>

#include "model/config_image.h"

class QLineEdit;

class IpAddressEdit : public QWidget {
    Q_OBJECT
public:
    explicit IpAddressEdit(QWidget* parent = nullptr);

    // An empty field counts as 0.
    tqz::Ipv4 address() const;
    void set_address(const tqz::Ipv4& address);
    void clear();

    QLineEdit* field(int index) const { return fields_[static_cast<std::size_t>(index)]; }

private:
    std::array<QLineEdit*, 4> fields_{};
};
