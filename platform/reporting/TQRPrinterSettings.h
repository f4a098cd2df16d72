/*
 * Holds the print options as plain values behind Qt properties, so they can also be read and set
 * by name. The setters store what they get: no range check, no signal, and a last page before the
 * first is accepted.
 */
#pragma once

#include <QObject>

// How the report asks the printer to print. FirstPage and LastPage count from 1; 0 means
// "from the first" and "to the last".
class TQRPrinterSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Copies READ copies WRITE setCopies)
    Q_PROPERTY(bool Duplex READ duplex WRITE setDuplex)
    Q_PROPERTY(int FirstPage READ firstPage WRITE setFirstPage)
    Q_PROPERTY(int LastPage READ lastPage WRITE setLastPage)
    Q_PROPERTY(TQRPrinterSettings::OutputBin OutputBin READ outputBin WRITE setOutputBin)

public:
    // The values count up from Auto = 0 to Cassette = 11, so inserting a name in the middle
    // renumbers those after it.
    enum OutputBin {
        Auto,
        Upper,
        Lower,
        Middle,
        Manual,
        Envelope,
        EnvManual,
        Tractor,
        SmallFormat,
        LargeFormat,
        LargeCapacity,
        Cassette,
    };
    // Registers the names with Qt's meta-object system, which lets the property be set from text
    // such as "Upper".
    Q_ENUM(OutputBin)

    Q_INVOKABLE explicit TQRPrinterSettings(QObject *owner = nullptr);

    int copies() const { return m_copies; }
    void setCopies(int copies) { m_copies = copies; }
    bool duplex() const { return m_duplex; }
    void setDuplex(bool duplex) { m_duplex = duplex; }
    int firstPage() const { return m_firstPage; }
    void setFirstPage(int page) { m_firstPage = page; }
    int lastPage() const { return m_lastPage; }
    void setLastPage(int page) { m_lastPage = page; }
    OutputBin outputBin() const { return m_outputBin; }
    void setOutputBin(OutputBin bin) { m_outputBin = bin; }

private:
    int m_copies = 1;
    bool m_duplex = false;
    int m_firstPage = 0;
    int m_lastPage = 0;
    OutputBin m_outputBin = Auto;
};
