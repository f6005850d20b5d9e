<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ApplicationEntry</name>
    <message>
        <source>The running instance is process %1.</source>
        <translation>Die laufende Instanz ist Prozess %1.</translation>
    </message>
</context>
<context>
    <name>CentralWidget</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Calibration Data</source>
        <translation>Kalibrierdaten</translation>
    </message>
    <message>
        <source>Fluid Data</source>
        <translation>Fluiddaten</translation>
    </message>
    <message>
        <source>CAN</source>
        <translation>CAN</translation>
    </message>
    <message>
        <source>READ</source>
        <translation>LESEN</translation>
    </message>
    <message>
        <source>WRITE</source>
        <translation>SCHREIBEN</translation>
    </message>
    <message>
        <source>WRITE Pickoff</source>
        <translation>SCHR. Pickoff</translation>
    </message>
    <message>
        <source>Read RAM</source>
        <translation>RAM lesen</translation>
    </message>
    <message>
        <source>Read INT</source>
        <translation>INT lesen</translation>
    </message>
    <message>
        <source>Read EXT</source>
        <translation>EXT lesen</translation>
    </message>
    <message>
        <source>Write RAM</source>
        <translation>RAM schreiben</translation>
    </message>
    <message>
        <source>Write INT</source>
        <translation>INT schreiben</translation>
    </message>
    <message>
        <source>Write EXT</source>
        <translation>EXT schreiben</translation>
    </message>
    <message>
        <source>F1 Help</source>
        <translation>F1 Hilfe</translation>
    </message>
    <message>
        <source>PRINT pdf</source>
        <translation>PDF drucken</translation>
    </message>
    <message>
        <source>Experts only: </source>
        <translation>Nur für Experten: </translation>
    </message>
    <message>
        <source>RAM: </source>
        <translation>RAM: </translation>
    </message>
    <message>
        <source>Internal:</source>
        <translation>Intern:</translation>
    </message>
    <message>
        <source>External</source>
        <translation>Extern</translation>
    </message>
    <message>
        <source>Read status: </source>
        <translation>Lesestatus: </translation>
    </message>
    <message>
        <source>Write status:          </source>
        <translation>Schreibstatus:          </translation>
    </message>
    <message>
        <source>Expert settings</source>
        <translation>Experteneinstellungen</translation>
    </message>
    <message>
        <source>Firmware update</source>
        <translation>Firmware-Update</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>Vergleichen</translation>
    </message>
    <message>
        <source>What WRITE would change on the converter (Ctrl+D)</source>
        <translation>Was WRITE am Umformer ändern würde (Strg+D)</translation>
    </message>
    <message>
        <source>Read-back not completed: connection to the target lost</source>
        <translation>Rücklesen nicht abgeschlossen: Verbindung zum Gerät verloren</translation>
    </message>
    <message>
        <source>Project loaded: Compare (Ctrl+D) shows what WRITE would change on the converter</source>
        <translation>Projekt geladen: Vergleichen (Strg+D) zeigt, was WRITE am Umformer ändern würde</translation>
    </message>
    <message>
        <source>the external memory</source>
        <translation>den externen Speicher</translation>
    </message>
    <message>
        <source>the internal memory</source>
        <translation>den internen Speicher</translation>
    </message>
    <message>
        <source>RAM</source>
        <translation>RAM</translation>
    </message>
    <message>
        <source>Reading the converter for the comparison ...</source>
        <translation>Umformer wird für den Vergleich gelesen ...</translation>
    </message>
    <message>
        <source>Verifying %1 ...</source>
        <translation>%1 wird geprüft ...</translation>
    </message>
    <message>
        <source>Verifying %1: %2 of %3 records read back</source>
        <translation>%1 wird geprüft: %2 von %3 Datensätzen zurückgelesen</translation>
    </message>
    <message>
        <source>Compare not completed: %1</source>
        <translation>Vergleich nicht abgeschlossen: %1</translation>
    </message>
    <message>
        <source>The converter holds the window&apos;s configuration</source>
        <translation>Der Umformer enthält die Konfiguration des Fensters</translation>
    </message>
    <message numerus="yes">
        <source>%n field(s) differ from the converter</source>
        <translation>
            <numerusform>%n Feld weicht vom Umformer ab</numerusform>
            <numerusform>%n Felder weichen vom Umformer ab</numerusform>
        </translation>
    </message>
    <message>
        <source>Verification of %1 not completed: %2</source>
        <translation>Prüfung von %1 nicht abgeschlossen: %2</translation>
    </message>
    <message>
        <source>The converter restarted during the write.</source>
        <translation>Der Umformer hat während des Schreibens neu gestartet.</translation>
    </message>
    <message numerus="yes">
        <source>%1 does not hold what was written: %n field(s) differ (field: converter -&gt; written).</source>
        <translation>
            <numerusform>%1 enthält nicht, was geschrieben wurde: %n Feld weicht ab (Feld: Umformer -&gt; geschrieben).</numerusform>
            <numerusform>%1 enthält nicht, was geschrieben wurde: %n Felder weichen ab (Feld: Umformer -&gt; geschrieben).</numerusform>
        </translation>
    </message>
    <message>
        <source>RAM has been written again with what was sent.</source>
        <translation>Das RAM wurde erneut mit den gesendeten Werten beschrieben.</translation>
    </message>
    <message>
        <source>Verified: %1 holds what was written</source>
        <translation>Geprüft: %1 enthält, was geschrieben wurde</translation>
    </message>
    <message>
        <source>Verification failed</source>
        <translation>Prüfung fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>CompareDialog</name>
    <message>
        <source>Compare with the converter</source>
        <translation>Vergleich mit dem Umformer</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Feld</translation>
    </message>
    <message>
        <source>Converter</source>
        <translation>Umformer</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>Fenster</translation>
    </message>
    <message>
        <source>The converter holds the window&apos;s configuration: WRITE would change nothing.</source>
        <translation>Der Umformer enthält die Konfiguration des Fensters: WRITE würde nichts ändern.</translation>
    </message>
    <message numerus="yes">
        <source>WRITE would change %n field(s) on the converter (read from its RAM just now):</source>
        <translation>
            <numerusform>WRITE würde %n Feld am Umformer ändern (soeben aus seinem RAM gelesen):</numerusform>
            <numerusform>WRITE würde %n Felder am Umformer ändern (soeben aus seinem RAM gelesen):</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Curves</name>
    <message>
        <source>%1 cannot be interpolated: %2</source>
        <translation>%1 kann nicht interpoliert werden: %2</translation>
    </message>
    <message>
        <source>fewer than two points</source>
        <translation>weniger als zwei Punkte</translation>
    </message>
    <message>
        <source>more than %1 points</source>
        <translation>mehr als %1 Punkte</translation>
    </message>
    <message>
        <source>a point that is not a finite number</source>
        <translation>ein Punkt, der keine endliche Zahl ist</translation>
    </message>
    <message>
        <source>two points with the same %1</source>
        <translation>zwei Punkte mit gleichem %1</translation>
    </message>
    <message>
        <source>points not in ascending %1</source>
        <translation>Punkte nicht nach %1 aufsteigend</translation>
    </message>
</context>
<context>
    <name>DialogReonnect</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>New target detected - want to read out target?</source>
        <translation>Neues Gerät erkannt – Gerät auslesen?</translation>
    </message>
</context>
<context>
    <name>Expert</name>
    <message>
        <source>Failure</source>
        <translation>Fehlschlag</translation>
    </message>
    <message>
        <source>The link to the converter is busy: nothing was sent. Please try again.</source>
        <translation>Die Verbindung zum Umformer ist ausgelastet: Es wurde nichts gesendet. Bitte erneut versuchen.</translation>
    </message>
</context>
<context>
    <name>FWUpdater</name>
    <message>
        <source>the folder %1 cannot be created</source>
        <translation>der Ordner %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>the target did not send its whole configuration</source>
        <translation>das Gerät hat seine Konfiguration nicht vollständig gesendet</translation>
    </message>
    <message>
        <source>the connection to the converter was lost %1 s after the new firmware was activated, before it answered with it</source>
        <translation>die Verbindung zum Umformer ging %1 s nach dem Aktivieren der neuen Firmware verloren, bevor er mit ihr antwortete</translation>
    </message>
    <message>
        <source>the converter stopped answering</source>
        <translation>der Umformer antwortet nicht mehr</translation>
    </message>
    <message>
        <source>the connection to the converter was lost</source>
        <translation>die Verbindung zum Umformer ging verloren</translation>
    </message>
    <message>
        <source>%1 while its configuration was read for the backup; nothing was flashed, it keeps its firmware</source>
        <translation>%1, während seine Konfiguration für die Sicherung gelesen wurde; nichts wurde geschrieben, er behält seine Firmware</translation>
    </message>
    <message>
        <source>%1 at page %2 of %3; it keeps its old firmware until an image is activated</source>
        <translation>%1 bei Seite %2 von %3; er behält seine alte Firmware, bis ein Abbild aktiviert wird</translation>
    </message>
    <message>
        <source>%1 when the new firmware was to be activated; whether it took the new image shows when it answers again (its firmware version)</source>
        <translation>%1, als die neue Firmware aktiviert werden sollte; ob er das neue Abbild übernommen hat, zeigt sich, wenn er wieder antwortet (an seiner Firmware-Version)</translation>
    </message>
    <message>
        <source>the converter did not answer within %1 s after the new firmware was activated</source>
        <translation>der Umformer hat innerhalb von %1 s nach dem Aktivieren der neuen Firmware nicht geantwortet</translation>
    </message>
</context>
<context>
    <name>GroupADCScaling</name>
    <message>
        <source>bit Offset</source>
        <translation>Bit-Offset</translation>
    </message>
    <message>
        <source>Gain: </source>
        <translation>Verstärkung: </translation>
    </message>
    <message>
        <source>Offset: </source>
        <translation>Offset: </translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
</context>
<context>
    <name>GroupCalibData</name>
    <message>
        <source>Load *.sav</source>
        <translation>*.sav laden</translation>
    </message>
    <message>
        <source>Frequency 
in Hz</source>
        <translation>Frequenz 
in Hz</translation>
    </message>
    <message>
        <source>K-Factor 
in p/l</source>
        <translation>K-Faktor 
in p/l</translation>
    </message>
    <message>
        <source>F/V 
 in Hz/mm²/s</source>
        <translation>F/V 
 in Hz/mm²/s</translation>
    </message>
    <message>
        <source>Serialnumber:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>Job - Number:</source>
        <translation>Auftragsnummer:</translation>
    </message>
    <message>
        <source>Modell Number Flowmeter:</source>
        <translation>Modellnummer Durchflussmesser:</translation>
    </message>
    <message>
        <source>Calibration date:</source>
        <translation>Kalibrierdatum:</translation>
    </message>
    <message>
        <source>Average Temp</source>
        <translation>Mittlere Temp.</translation>
    </message>
    <message>
        <source>Calibration:</source>
        <translation>Kalibrierung:</translation>
    </message>
    <message>
        <source>Graph</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>dll missing</source>
        <translation>Prüfsummen-Bibliothek fehlt</translation>
    </message>
    <message>
        <source>Checksum of calibration-file not valid</source>
        <translation>Prüfsumme der Kalibrierdatei ungültig</translation>
    </message>
    <message>
        <source>Open Calibration File</source>
        <translation>Kalibrierdatei öffnen</translation>
    </message>
    <message>
        <source>sav-File (*.sav)</source>
        <translation>sav-Datei (*.sav)</translation>
    </message>
    <message>
        <source>File is not a calibration file</source>
        <translation>Die Datei ist keine Kalibrierdatei</translation>
    </message>
    <message>
        <source>cannot open file</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Calibration File not valid</source>
        <translation>Kalibrierdatei ungültig</translation>
    </message>
    <message>
        <source>cannot open file (%1)</source>
        <translation>Datei kann nicht geöffnet werden (%1)</translation>
    </message>
</context>
<context>
    <name>GroupCrystalFactor</name>
    <message>
        <source>Crystal factor:</source>
        <translation>Quarzfaktor:</translation>
    </message>
    <message>
        <source>Offset ppm:</source>
        <translation>Offset ppm:</translation>
    </message>
    <message>
        <source>Ohm</source>
        <translation>Ohm</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>Analog Temp Input</source>
        <translation>Analoger Temperatureingang</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Calculate</source>
        <translation>Berechnen</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>measured value is not a number. 
Is PT100 input active?)</source>
        <translation>Der Messwert ist keine Zahl. 
Ist der PT100-Eingang aktiv?)</translation>
    </message>
    <message>
        <source>input value from target is not a number</source>
        <translation>Der Eingangswert vom Gerät ist keine Zahl</translation>
    </message>
    <message>
        <source>measured value is not a number. 
Is analog temp input active?</source>
        <translation>Der Messwert ist keine Zahl. 
Ist der analoge Temperatureingang aktiv?</translation>
    </message>
    <message>
        <source>input value is not a valid number</source>
        <translation>Der Eingabewert ist keine gültige Zahl</translation>
    </message>
    <message>
        <source>Crystal Factor for PT100 measurement is </source>
        <translation>Der Quarzfaktor für die PT100-Messung ist </translation>
    </message>
    <message>
        <source>Crystal-Factor for frequency input measurement is </source>
        <translation>Der Quarzfaktor für die Frequenzeingangsmessung ist </translation>
    </message>
    <message>
        <source>Crystal Factor for Analog Temp Input measurement is </source>
        <translation>Der Quarzfaktor für die Messung am analogen Temperatureingang ist </translation>
    </message>
    <message>
        <source>Crystal factor: </source>
        <translation>Quarzfaktor: </translation>
    </message>
    <message>
        <source>Offset ppm: </source>
        <translation>Offset ppm: </translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>The converter holds a frequency offset of %1 ppm; no correction can be calculated from it.</source>
        <translation>Das Gerät hat einen Frequenz-Offset von %1 ppm gespeichert; daraus lässt sich keine Korrektur berechnen.</translation>
    </message>
    <message>
        <source>The converter holds a crystal factor of %1; no correction can be calculated from it.</source>
        <translation>Das Gerät hat einen Quarzfaktor von %1 gespeichert; daraus lässt sich keine Korrektur berechnen.</translation>
    </message>
    <message>
        <source>Reset: calculate from %1 ppm instead.</source>
        <translation>Zurücksetzen: stattdessen von %1 ppm aus berechnen.</translation>
    </message>
    <message>
        <source>Reset: calculate from %1 instead.</source>
        <translation>Zurücksetzen: stattdessen von %1 aus berechnen.</translation>
    </message>
</context>
<context>
    <name>GroupFlowAnalogScaling</name>
    <message>
        <source>Here you can adjust a offset to the device for analog Flow output</source>
        <translation>Hier können Sie einen Offset für den analogen Durchflussausgang des Geräts einstellen</translation>
    </message>
</context>
<context>
    <name>GroupFlowFreqScaling</name>
    <message>
        <source>Use for all</source>
        <translation>Für alle übernehmen</translation>
    </message>
</context>
<context>
    <name>GroupFluidData</name>
    <message>
        <source>Temperature 
in °C</source>
        <translation>Temperatur 
in °C</translation>
    </message>
    <message>
        <source>Load *.fcv</source>
        <translation>*.fcv laden</translation>
    </message>
    <message>
        <source>Save *.fcv</source>
        <translation>*.fcv speichern</translation>
    </message>
    <message>
        <source>Viscosity 
in mm²/s</source>
        <translation>Viskosität 
in mm²/s</translation>
    </message>
    <message>
        <source>Density 
in kg/dm³</source>
        <translation>Dichte 
in kg/dm³</translation>
    </message>
    <message>
        <source>Graph</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>Aktivieren</translation>
    </message>
    <message>
        <source>Viscosity</source>
        <translation>Viskosität</translation>
    </message>
    <message>
        <source>Density</source>
        <translation>Dichte</translation>
    </message>
    <message>
        <source>Fluid:</source>
        <translation>Fluid:</translation>
    </message>
    <message>
        <source>Open Fluid File</source>
        <translation>Fluiddatei öffnen</translation>
    </message>
    <message>
        <source>Fluid-File (*.fcv)</source>
        <translation>Fluiddatei (*.fcv)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>File is not a fluid File</source>
        <translation>Die Datei ist keine Fluiddatei</translation>
    </message>
    <message>
        <source>cannot open File</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>File is invalid</source>
        <translation>Die Datei ist ungültig</translation>
    </message>
    <message>
        <source>Save Fluid File</source>
        <translation>Fluiddatei speichern</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Unable to open File</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>A fluid file holds 20 points per list. %1 viscosity and %2 density points would be left out of the file. Save anyway?</source>
        <translation>Eine Fluid-Datei fasst 20 Punkte je Liste. %1 Viskositäts- und %2 Dichtepunkte würden in der Datei fehlen. Trotzdem speichern?</translation>
    </message>
    <message>
        <source>Unable to write File</source>
        <translation>Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>cannot open File (%1)</source>
        <translation>Datei kann nicht geöffnet werden (%1)</translation>
    </message>
</context>
<context>
    <name>GroupLEDMode</name>
    <message>
        <source>Normal Mode</source>
        <translation>Normalmodus</translation>
    </message>
    <message>
        <source>Black Mode</source>
        <translation>Dunkelmodus</translation>
    </message>
    <message>
        <source>Write LED mode</source>
        <translation>LED-Modus schreiben</translation>
    </message>
</context>
<context>
    <name>GroupLiveRun</name>
    <message>
        <source>Frequency IN:</source>
        <translation>Frequenzeingang:</translation>
    </message>
    <message>
        <source>Temperature IN:</source>
        <translation>Temperatureingang:</translation>
    </message>
    <message>
        <source>Viscosity:</source>
        <translation>Viskosität:</translation>
    </message>
    <message>
        <source>Density:</source>
        <translation>Dichte:</translation>
    </message>
    <message>
        <source>Analog Temp IN:</source>
        <translation>Analogeingang Temp.:</translation>
    </message>
    <message>
        <source>Volflow:</source>
        <translation>Volumenstrom:</translation>
    </message>
    <message>
        <source>Massflow:</source>
        <translation>Massenstrom:</translation>
    </message>
    <message>
        <source>F/V:</source>
        <translation>F/V:</translation>
    </message>
    <message>
        <source>k-Factor:</source>
        <translation>k-Faktor:</translation>
    </message>
    <message>
        <source>PT100:</source>
        <translation>PT100:</translation>
    </message>
    <message>
        <source>Local PCB temperautre:</source>
        <translation>Platinentemperatur:</translation>
    </message>
    <message>
        <source>Calibration Source:</source>
        <translation>Kalibrierquelle:</translation>
    </message>
    <message>
        <source>Analog Flow OUT:</source>
        <translation>Analogausgang Durchfluss:</translation>
    </message>
    <message>
        <source>Analog Temp OUT:</source>
        <translation>Analogausgang Temp.:</translation>
    </message>
    <message>
        <source>Freq Flow OUT:</source>
        <translation>Frequenzausgang:</translation>
    </message>
    <message>
        <source>Value:</source>
        <translation>Wert:</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>RUN 
LIVE</source>
        <translation>LIVE 
STARTEN</translation>
    </message>
    <message>
        <source>External</source>
        <translation>Extern</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>Intern</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>Keine Verbindung</translation>
    </message>
    <message>
        <source>Connection to target failed, please reconnect and try again</source>
        <translation>Verbindung zum Gerät fehlgeschlagen, bitte neu verbinden und erneut versuchen</translation>
    </message>
    <message>
        <source>RUN 
 LIVE</source>
        <translation>LIVE 
STARTEN</translation>
    </message>
</context>
<context>
    <name>GroupLiveTrend</name>
    <message>
        <source>Volflow</source>
        <translation>Volumenstrom</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
</context>
<context>
    <name>GroupMasterCode</name>
    <message>
        <source>Smart Function</source>
        <translation>Smart-Funktion</translation>
    </message>
    <message>
        <source>5 Curves</source>
        <translation>5 Kurven</translation>
    </message>
    <message>
        <source>PT 100</source>
        <translation>PT 100</translation>
    </message>
    <message>
        <source>Analog Input</source>
        <translation>Analogeingang</translation>
    </message>
    <message>
        <source>Tellarc</source>
        <translation>Tellarc</translation>
    </message>
    <message>
        <source>CAN</source>
        <translation>CAN</translation>
    </message>
    <message>
        <source>4-20mA</source>
        <translation>4-20mA</translation>
    </message>
    <message>
        <source>Write Master-Code</source>
        <translation>Master-Code schreiben</translation>
    </message>
    <message>
        <source>CODE:</source>
        <translation>CODE:</translation>
    </message>
</context>
<context>
    <name>GroupSimulation</name>
    <message>
        <source>Stop simulation</source>
        <translation>Simulation beenden</translation>
    </message>
    <message>
        <source>Frequency:</source>
        <translation>Frequenz:</translation>
    </message>
    <message>
        <source>Temperature:</source>
        <translation>Temperatur:</translation>
    </message>
    <message>
        <source>Viscosity:</source>
        <translation>Viskosität:</translation>
    </message>
    <message>
        <source>Density:</source>
        <translation>Dichte:</translation>
    </message>
    <message>
        <source>No connection</source>
        <translation>Keine Verbindung</translation>
    </message>
    <message>
        <source>Connection to target failed, please reconnect and try again</source>
        <translation>Verbindung zum Gerät fehlgeschlagen, bitte neu verbinden und erneut versuchen</translation>
    </message>
    <message>
        <source>Invalid input</source>
        <translation>Ungültige Eingabe</translation>
    </message>
    <message>
        <source>Input is not a valid number</source>
        <translation>Die Eingabe ist keine gültige Zahl</translation>
    </message>
</context>
<context>
    <name>GroupSimulationElement</name>
    <message>
        <source>Simulate</source>
        <translation>Simulieren</translation>
    </message>
</context>
<context>
    <name>GroupTempAnalogScaling</name>
    <message>
        <source>Here you can adjust a offset to the device for analog Temperature output</source>
        <translation>Hier können Sie einen Offset für den analogen Temperaturausgang des Geräts einstellen</translation>
    </message>
</context>
<context>
    <name>HelpDialog</name>
    <message>
        <source>Help menu</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Help in English</source>
        <translation>Hilfe auf Englisch</translation>
    </message>
    <message>
        <source>Hilfe auf Deutsch</source>
        <translation>Hilfe auf Deutsch</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>The manual is missing. It belongs at:
%1</source>
        <translation>Das Handbuch fehlt. Es gehört nach:
%1</translation>
    </message>
    <message>
        <source>No PDF viewer could open the manual. Open it with any PDF viewer:
%1</source>
        <translation>Kein PDF-Betrachter konnte das Handbuch öffnen. Öffnen Sie es mit einem beliebigen PDF-Betrachter:
%1</translation>
    </message>
</context>
<context>
    <name>InputFile</name>
    <message>
        <source>is a folder, not a file</source>
        <translation>ist ein Ordner, keine Datei</translation>
    </message>
    <message>
        <source>is a named pipe (FIFO), not a file</source>
        <translation>ist eine benannte Pipe (FIFO), keine Datei</translation>
    </message>
    <message>
        <source>is a device, not a file</source>
        <translation>ist ein Gerät, keine Datei</translation>
    </message>
    <message>
        <source>is a socket, not a file</source>
        <translation>ist ein Socket, keine Datei</translation>
    </message>
    <message>
        <source>is no regular file</source>
        <translation>ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>is too large (%1); files of this kind are at most %2</source>
        <translation>ist zu groß (%1); Dateien dieser Art sind höchstens %2 groß</translation>
    </message>
    <message>
        <source>does not exist</source>
        <translation>existiert nicht</translation>
    </message>
    <message>
        <source>may not be read (permission denied)</source>
        <translation>darf nicht gelesen werden (keine Berechtigung)</translation>
    </message>
    <message>
        <source>does not exist (a part of the path is no folder)</source>
        <translation>existiert nicht (ein Teil des Pfads ist kein Ordner)</translation>
    </message>
    <message>
        <source>cannot be read: %1</source>
        <translation>kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>no file name given</source>
        <translation>kein Dateiname angegeben</translation>
    </message>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 KiB</source>
        <translation>%1 KiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
</context>
<context>
    <name>LinkController</name>
    <message>
        <source>No USB serial port present. Plug in the converter, or start &quot;pelmar --simulate&quot; for a simulated converter.</source>
        <translation>Keine USB-Schnittstelle vorhanden. Schließen Sie den Umformer an oder starten Sie &quot;pelmar --simulate&quot; für einen simulierten Umformer.</translation>
    </message>
    <message>
        <source>Searching %1 …</source>
        <translation>Suche an %1 …</translation>
    </message>
</context>
<context>
    <name>MorvikGraph</name>
    <message>
        <source>back</source>
        <translation>zurück</translation>
    </message>
    <message>
        <source>show original Graph</source>
        <translation>Originalgraph zeigen</translation>
    </message>
    <message>
        <source>log.</source>
        <translation>log.</translation>
    </message>
    <message>
        <source>Only Viscosity is zoomable
zoom vertical with mousewheel
zoom horizontal with ctrl-mousewheel</source>
        <translation>Nur die Viskosität ist zoombar
vertikal zoomen mit dem Mausrad
horizontal zoomen mit Strg-Mausrad</translation>
    </message>
    <message>
        <source>Drag graph by moving mouse while
left mouse-button pressed</source>
        <translation>Graph verschieben: Maus bei gedrückter
linker Maustaste bewegen</translation>
    </message>
    <message>
        <source>Zoom vertical with mousewheel
zoom horizontal with ctrl-mousewheel
</source>
        <translation>Vertikal zoomen mit dem Mausrad
horizontal zoomen mit Strg-Mausrad
</translation>
    </message>
    <message>
        <source>Lin.</source>
        <translation>Lin.</translation>
    </message>
    <message>
        <source>Log.</source>
        <translation>Log.</translation>
    </message>
    <message>
        <source>curve</source>
        <translation>Kurve</translation>
    </message>
    <message>
        <source>curve cannot be interpolated</source>
        <translation>Kurve kann nicht interpoliert werden</translation>
    </message>
    <message>
        <source>temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>%1 cannot be interpolated</source>
        <translation>%1 kann nicht interpoliert werden</translation>
    </message>
    <message>
        <source>density curve</source>
        <translation>Dichtekurve</translation>
    </message>
    <message>
        <source>viscosity curve</source>
        <translation>Viskositätskurve</translation>
    </message>
</context>
<context>
    <name>OutcomeBox</name>
    <message>
        <source>%1
line %2: %3</source>
        <translation>%1
Zeile %2: %3</translation>
    </message>
    <message>
        <source>%1
%2</source>
        <translation>%1
%2</translation>
    </message>
</context>
<context>
    <name>PortDiscovery</name>
    <message>
        <source>Cannot open %1: it is in use by another program.</source>
        <translation>%1 kann nicht geöffnet werden: Ein anderes Programm verwendet den Anschluss.</translation>
    </message>
    <message>
        <source>Cannot open %1: permission denied. Add your user to the dialout group (sudo usermod -aG dialout $USER) and log in again.</source>
        <translation>%1 kann nicht geöffnet werden: Zugriff verweigert. Fügen Sie Ihren Benutzer der Gruppe dialout hinzu (sudo usermod -aG dialout $USER) und melden Sie sich neu an.</translation>
    </message>
    <message>
        <source>Cannot open %1: no such device. Check the port name and the cable.</source>
        <translation>%1 kann nicht geöffnet werden: Gerät nicht vorhanden. Prüfen Sie den Namen des Anschlusses und das Kabel.</translation>
    </message>
    <message>
        <source>Cannot open %1: it is a directory, not a serial port.</source>
        <translation>%1 kann nicht geöffnet werden: Es ist ein Ordner, kein serieller Anschluss.</translation>
    </message>
    <message>
        <source>Cannot open %1: it is a regular file, not a serial port.</source>
        <translation>%1 kann nicht geöffnet werden: Es ist eine gewöhnliche Datei, kein serieller Anschluss.</translation>
    </message>
    <message>
        <source>Cannot open %1.</source>
        <translation>%1 kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Cannot open %1: %2.</source>
        <translation>%1 kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>No target answers on %1.</source>
        <translation>An %1 antwortet kein Gerät.</translation>
    </message>
</context>
<context>
    <name>ProjectFile</name>
    <message>
        <source>Failure</source>
        <translation>Fehlschlag</translation>
    </message>
    <message>
        <source>Unable to open File</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Unable to write File</source>
        <translation>Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>dll missing</source>
        <translation>Prüfsummen-Bibliothek fehlt</translation>
    </message>
    <message>
        <source>Checksum of proj-file not valid</source>
        <translation>Prüfsumme der Projektdatei konnte nicht eingefügt werden</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>File is not a project file</source>
        <translation>Die Datei ist keine Projektdatei</translation>
    </message>
    <message>
        <source>cannot open File</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Checksum of project-file not valid</source>
        <translation>Prüfsumme der Projektdatei ungültig</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>File is invalid</source>
        <translation>Die Datei ist ungültig</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>No connection</source>
        <translation>Keine Verbindung</translation>
    </message>
    <message>
        <source>Connection to target failed, please reconnect and try again</source>
        <translation>Verbindung zum Gerät fehlgeschlagen, bitte neu verbinden und erneut versuchen</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>The converter&apos;s hardware configuration has not arrived yet, so nothing was written. Try again in a moment.</source>
        <translation>Die Hardware-Konfiguration des Geräts ist noch nicht eingetroffen, daher wurde nichts geschrieben. Bitte gleich noch einmal versuchen.</translation>
    </message>
</context>
<context>
    <name>SimulatorProcess</name>
    <message>
        <source>The simulated target could not be started: %1</source>
        <translation>Das simulierte Gerät konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>The simulated target stopped (exit code %1).</source>
        <translation>Das simulierte Gerät wurde beendet (Exit-Code %1).</translation>
    </message>
    <message>
        <source>The simulated target %1 was not found beside the tool.</source>
        <translation>Das simulierte Gerät %1 wurde neben dem Programm nicht gefunden.</translation>
    </message>
    <message>
        <source>The simulated target did not announce its port.</source>
        <translation>Das simulierte Gerät hat seinen Anschluss nicht gemeldet.</translation>
    </message>
</context>
<context>
    <name>TabCAN</name>
    <message>
        <source>CAN Output</source>
        <translation>CAN-Ausgang</translation>
    </message>
    <message>
        <source>DEC (0 ... 2047)</source>
        <translation>DEZ (0 ... 2047)</translation>
    </message>
    <message>
        <source>HEX (0x000 ... 0x7FF)</source>
        <translation>HEX (0x000 ... 0x7FF)</translation>
    </message>
    <message>
        <source>CAN ID:</source>
        <translation>CAN-ID:</translation>
    </message>
    <message>
        <source>0x</source>
        <translation>0x</translation>
    </message>
    <message>
        <source>Baudrate:</source>
        <translation>Baudrate:</translation>
    </message>
</context>
<context>
    <name>TabFirmwareUpdate</name>
    <message>
        <source>No error</source>
        <translation>Kein Fehler</translation>
    </message>
    <message>
        <source>file cannot be open</source>
        <translation>Datei kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>no valid firmware file</source>
        <translation>keine gültige Firmware-Datei</translation>
    </message>
    <message>
        <source>unknown type field in record</source>
        <translation>unbekannter Satztyp im Datensatz</translation>
    </message>
    <message>
        <source>no memory!</source>
        <translation>kein Speicher!</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Do not power off or unplug your target while installing firmware-update!!!!</source>
        <translation>Gerät während der Firmware-Aktualisierung nicht ausschalten oder abziehen!!!!</translation>
    </message>
    <message>
        <source>choose firmware update file</source>
        <translation>Firmware-Datei wählen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Firmware file: %1</source>
        <translation>Firmware-Datei: %1</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Configuration saved to %1</source>
        <translation>Konfiguration gesichert in %1</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Firmwareupdate succesfull!</source>
        <translation>Firmware-Aktualisierung erfolgreich!</translation>
    </message>
    <message>
        <source>transmission failed - CRC-error!</source>
        <translation>Übertragung fehlgeschlagen - CRC-Fehler!</translation>
    </message>
    <message>
        <source>The configuration of the target could not be saved before the update: %1.

Update the firmware without a backup?</source>
        <translation>Die Konfiguration des Geräts konnte vor der Aktualisierung nicht gesichert werden: %1.

Firmware ohne Sicherung aktualisieren?</translation>
    </message>
    <message>
        <source>Backup failed</source>
        <translation>Sicherung fehlgeschlagen</translation>
    </message>
    <message>
        <source>the line is empty</source>
        <translation>die Zeile ist leer</translation>
    </message>
    <message>
        <source>the line does not begin with &apos;:&apos;</source>
        <translation>die Zeile beginnt nicht mit &apos;:&apos;</translation>
    </message>
    <message>
        <source>character %1 is no hexadecimal digit</source>
        <translation>Zeichen %1 ist keine Hexadezimalziffer</translation>
    </message>
    <message>
        <source>%1 digits are too few for a record</source>
        <translation>%1 Ziffern sind zu wenig für einen Datensatz</translation>
    </message>
    <message>
        <source>an odd number of digits (%1)</source>
        <translation>eine ungerade Anzahl Ziffern (%1)</translation>
    </message>
    <message>
        <source>%1 data bytes in one record; at most 16 are read</source>
        <translation>%1 Datenbytes in einem Datensatz; höchstens 16 werden gelesen</translation>
    </message>
    <message>
        <source>the record holds %1 digits, its byte count %2 needs %3</source>
        <translation>der Datensatz hat %1 Ziffern, seine Byteanzahl %2 verlangt %3</translation>
    </message>
    <message>
        <source>the record checksum is %1, the record&apos;s bytes need %2</source>
        <translation>die Prüfsumme des Datensatzes ist %1, seine Bytes verlangen %2</translation>
    </message>
    <message>
        <source>record type %1 is unknown (00 to 05 are defined)</source>
        <translation>Satztyp %1 ist unbekannt (definiert sind 00 bis 05)</translation>
    </message>
    <message>
        <source>an address record holds 2 bytes, this one %1</source>
        <translation>ein Adressdatensatz enthält 2 Bytes, dieser %1</translation>
    </message>
    <message>
        <source>data outside the flash</source>
        <translation>Daten außerhalb des Flash-Speichers</translation>
    </message>
    <message>
        <source>no data for the flash</source>
        <translation>keine Daten für den Flash-Speicher</translation>
    </message>
    <message>
        <source>the line is longer than %1 characters</source>
        <translation>die Zeile ist länger als %1 Zeichen</translation>
    </message>
    <message>
        <source>a record after the end-of-file record of line %1</source>
        <translation>ein Datensatz nach dem Dateiende-Datensatz in Zeile %1</translation>
    </message>
    <message>
        <source>the file ends here without the end-of-file record (:00000001FF); it may be cut off</source>
        <translation>die Datei endet hier ohne Dateiende-Datensatz (:00000001FF); sie ist vielleicht abgeschnitten</translation>
    </message>
    <message>
        <source>data for %1..%2 lies outside the flash (%3..%4)</source>
        <translation>Daten für %1..%2 liegen außerhalb des Flash-Speichers (%3..%4)</translation>
    </message>
    <message>
        <source>the file holds no data for the flash (only erased bytes, 0xFF, or none)</source>
        <translation>die Datei enthält keine Daten für den Flash-Speicher (nur gelöschte Bytes, 0xFF, oder keine)</translation>
    </message>
    <message>
        <source>Hex-Files (*.hex)</source>
        <translation>Hex-Dateien (*.hex)</translation>
    </message>
    <message>
        <source>Firmware update stopped: %1.</source>
        <translation>Firmware-Aktualisierung abgebrochen: %1.</translation>
    </message>
</context>
<context>
    <name>TabMasterSettings</name>
    <message>
        <source>Input ADC Adjust - CrystalFactor</source>
        <translation>Eingangs-ADC-Abgleich – Quarzfaktor</translation>
    </message>
    <message>
        <source>Master Code</source>
        <translation>Master-Code</translation>
    </message>
    <message>
        <source>DAC Flow Analog Output Adjust</source>
        <translation>DAC-Abgleich Analog-Durchflussausgang</translation>
    </message>
    <message>
        <source>DAC Temperature Analog Output Adjust</source>
        <translation>DAC-Abgleich Analog-Temperaturausgang</translation>
    </message>
    <message>
        <source>LED Mode Settings</source>
        <translation>LED-Modus</translation>
    </message>
    <message>
        <source>Wrong Value</source>
        <translation>Falscher Wert</translation>
    </message>
    <message>
        <source>please insert a valid value </source>
        <translation>Bitte geben Sie einen gültigen Wert ein </translation>
    </message>
    <message>
        <source>want to save? </source>
        <translation>Speichern? </translation>
    </message>
    <message>
        <source>
The two points give no usable gain and offset; nothing was saved.</source>
        <translation>
Die beiden Punkte ergeben keine brauchbare Verstärkung und keinen Offset; es wurde nichts gespeichert.</translation>
    </message>
</context>
<context>
    <name>TabSettings</name>
    <message>
        <source>Without Temperature Compensation</source>
        <translation>Ohne Temperaturkompensation</translation>
    </message>
    <message>
        <source>With Temperature Compensation (Universal Viscosity Curve)</source>
        <translation>Mit Temperaturkompensation (Universal Viscosity Curve)</translation>
    </message>
    <message>
        <source>Proprietary UVC correction method resulting in greatly improved low flow accuracy</source>
        <translation>Eigenes UVC-Korrekturverfahren mit deutlich besserer Genauigkeit bei kleinen Durchflüssen</translation>
    </message>
    <message>
        <source>Cubic Spline</source>
        <translation>Kubischer Spline</translation>
    </message>
    <message>
        <source>please check graph if you use cubic spline</source>
        <translation>Bitte prüfen Sie den Graphen, wenn Sie den kubischen Spline verwenden</translation>
    </message>
    <message>
        <source>Load *.LIN Project</source>
        <translation>*.LIN-Projekt laden</translation>
    </message>
    <message>
        <source>Load from back-up</source>
        <translation>Aus Sicherung laden</translation>
    </message>
    <message>
        <source>Save *.LIN Project</source>
        <translation>*.LIN-Projekt speichern</translation>
    </message>
    <message>
        <source>Create back-up file</source>
        <translation>Sicherungsdatei anlegen</translation>
    </message>
    <message>
        <source>Flow Freq Scaling</source>
        <translation>Skalierung Frequenz-Durchfluss</translation>
    </message>
    <message>
        <source>Flow Analog Scaling</source>
        <translation>Skalierung Analog-Durchfluss</translation>
    </message>
    <message>
        <source>Temp Analog Output Scaling</source>
        <translation>Skalierung Analog-Temperaturausgang</translation>
    </message>
    <message>
        <source>Analog Temp Input</source>
        <translation>Analoger Temperatureingang</translation>
    </message>
    <message>
        <source>Live-RUN</source>
        <translation>Live-Betrieb</translation>
    </message>
    <message>
        <source>Input Simulation</source>
        <translation>Eingangssimulation</translation>
    </message>
    <message>
        <source>Live trend</source>
        <translation>Live-Verlauf</translation>
    </message>
    <message>
        <source>Compensation:</source>
        <translation>Kompensation:</translation>
    </message>
    <message>
        <source>Min. freq:</source>
        <translation>Min. Frequenz:</translation>
    </message>
    <message>
        <source>Cut Off:</source>
        <translation>Schleichmenge:</translation>
    </message>
    <message>
        <source>Update Rate:</source>
        <translation>Aktualisierungsrate:</translation>
    </message>
    <message>
        <source>Temp Offset:</source>
        <translation>Temperatur-Offset:</translation>
    </message>
    <message>
        <source>Temp. Input:</source>
        <translation>Temperatureingang:</translation>
    </message>
    <message>
        <source>Calibrationa Data:</source>
        <translation>Kalibrierdaten:</translation>
    </message>
    <message>
        <source>Alpha for Rh/St (default 0):</source>
        <translation>Alpha für Rh/St (Standard 0):</translation>
    </message>
    <message>
        <source>FRC Factor (default 24):</source>
        <translation>FRC-Faktor (Standard 24):</translation>
    </message>
    <message>
        <source>Display significant digits</source>
        <translation>Angezeigte Nachkommastellen</translation>
    </message>
    <message>
        <source>Display update rate</source>
        <translation>Anzeige-Aktualisierungsrate</translation>
    </message>
    <message>
        <source>Wrong Value</source>
        <translation>Falscher Wert</translation>
    </message>
    <message>
        <source>Display update rate cannot be equal or lower than update rate.
 The changed value will be reset.</source>
        <translation>Die Anzeige-Aktualisierungsrate darf nicht kleiner oder gleich der Aktualisierungsrate sein.
 Der geänderte Wert wird zurückgesetzt.</translation>
    </message>
    <message>
        <source>Save Project File</source>
        <translation>Projektdatei speichern</translation>
    </message>
    <message>
        <source>Project-File (*.lin)</source>
        <translation>Projektdatei (*.lin)</translation>
    </message>
    <message>
        <source>Open Project File</source>
        <translation>Projektdatei öffnen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>File is not a project File</source>
        <translation>Die Datei ist keine Projektdatei</translation>
    </message>
</context>
<context>
    <name>myMainWindow</name>
    <message>
        <source>Simulation: </source>
        <translation>Simulation: </translation>
    </message>
    <message>
        <source>Connection: </source>
        <translation>Verbindung: </translation>
    </message>
    <message>
        <source>RUN-Live: </source>
        <translation>Live-Betrieb: </translation>
    </message>
    <message>
        <source>Live-Data received</source>
        <translation>Live-Daten empfangen</translation>
    </message>
    <message>
        <source>Simulation stopped</source>
        <translation>Simulation beendet</translation>
    </message>
    <message>
        <source>Simulation started</source>
        <translation>Simulation gestartet</translation>
    </message>
    <message>
        <source>HW-Config to RAM</source>
        <translation>HW-Konfiguration ins RAM</translation>
    </message>
    <message>
        <source>Calib-Table received</source>
        <translation>Kalibriertabelle empfangen</translation>
    </message>
    <message>
        <source>Calib-Table to RAM</source>
        <translation>Kalibriertabelle ins RAM</translation>
    </message>
    <message>
        <source>Fluid-Table received</source>
        <translation>Fluidtabelle empfangen</translation>
    </message>
    <message>
        <source>Fluid-Table to RAM</source>
        <translation>Fluidtabelle ins RAM</translation>
    </message>
    <message>
        <source>Calib-Config received</source>
        <translation>Kalibrierkonfiguration empfangen</translation>
    </message>
    <message>
        <source>Calib-Config to RAM</source>
        <translation>Kalibrierkonfiguration ins RAM</translation>
    </message>
    <message>
        <source>Write Failed CALIB_TABLE_SET</source>
        <translation>Schreiben fehlgeschlagen CALIB_TABLE_SET</translation>
    </message>
    <message>
        <source>Write Failed FLUID_TABLE_SET</source>
        <translation>Schreiben fehlgeschlagen FLUID_TABLE_SET</translation>
    </message>
    <message>
        <source>Calib Fluid to external memory</source>
        <translation>Kalibrier- und Fluiddaten in den externen Speicher</translation>
    </message>
    <message>
        <source>Calib Fluid from external memory</source>
        <translation>Kalibrier- und Fluiddaten aus dem externen Speicher</translation>
    </message>
    <message>
        <source>Calib Fluid Data to internal memory</source>
        <translation>Kalibrier- und Fluiddaten in den internen Speicher</translation>
    </message>
    <message>
        <source>Calib Fluid Data from internal memory</source>
        <translation>Kalibrier- und Fluiddaten aus dem internen Speicher</translation>
    </message>
    <message>
        <source>HW-Config received</source>
        <translation>HW-Konfiguration empfangen</translation>
    </message>
    <message>
        <source>Write not completed: connection to the target lost</source>
        <translation>Schreiben nicht abgeschlossen: Verbindung zum Gerät verloren</translation>
    </message>
</context>
</TS>
