/*
 * Classifies serial port errors: only read and resource errors count as the port being gone.
 */
#include "link/link_port.h"

bool meansPortGone(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ReadError || error == QSerialPort::ResourceError;
}
