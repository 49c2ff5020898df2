' The example project of the start sheet's "Nuovo progetto" page: a road of six kilometres built section
' by section (earthworks, sub-base, paving, markings), with its crews, machines and links.
dim k, a, prev, here, l, crew, roller, paver, x, phase, start, before
self.Name = "Strada di esempio"
self.Start = #2027-03-01#
crew = self.Resources.CreateNewElement()
crew.Name = "Squadra movimento terra"
crew.Capacity = 2
crew.CostPerHour = 45
roller = self.Resources.CreateNewElement()
roller.Name = "Rullo"
roller.Capacity = 1
roller.CostPerHour = 60
paver = self.Resources.CreateNewElement()
paver.Name = "Vibrofinitrice"
paver.Capacity = 1
paver.CostPerHour = 90
for k = 0 to 6
  here = self.Locations.CreateNewElement()
  here.Name = "KM " & k
  here.Chainage = k * 1000
  if k > 0 then
    before = 0
    for phase = 1 to 4
      a = self.Activities.CreateNewElement()
      if phase = 1 then
        a.Name = "Movimento terra KM " & (k - 1) & "-" & k
        a.Code = "10." & k
        start = #2027-03-01# + (k - 1) * 5 * 1440
        a.End = start + 8 * 1440
      elseif phase = 2 then
        a.Name = "Sottofondo KM " & (k - 1) & "-" & k
        a.Code = "20." & k
        start = #2027-03-01# + (10 + (k - 1) * 4) * 1440
        a.End = start + 6 * 1440
      elseif phase = 3 then
        a.Name = "Pavimentazione KM " & (k - 1) & "-" & k
        a.Code = "30." & k
        start = #2027-03-01# + (24 + (k - 1) * 3) * 1440
        a.End = start + 3 * 1440
      else
        a.Name = "Segnaletica KM " & (k - 1) & "-" & k
        a.Code = "40." & k
        start = #2027-03-01# + (36 + (k - 1) * 2) * 1440
        a.End = start + 2 * 1440
      end if
      a.Start = start
      a.StartLocation = prev
      a.EndLocation = here
      ' The first sections' earthworks note where their work stands: marks along their Gantt bars.
      if phase = 1 and k <= 2 then
        x = a.Steps.CreateNewElement()
        x.Name = "Rilievo fatto"
        x.Date = start + 2 * 1440
        x = a.Steps.CreateNewElement()
        x.Name = "Sgombero fatto"
        x.Date = start + 5 * 1440
      end if
      x = a.Assignments.CreateNewElement()
      if phase = 1 then
        x.Resource = crew
        x.Units = 2
      elseif phase = 2 then
        x.Resource = roller
        x.Units = 1
      elseif phase = 3 then
        x.Resource = paver
        x.Units = 1
      else
        x.Resource = crew
        x.Units = 1
      end if
      if phase > 1 then
        l = self.Links.CreateNewElement()
        l.Predecessor = before
        l.Successor = a
        l.Kind = "FS"
      end if
      before = a
    next
  end if
  prev = here
next
' The value charts' points: the metres of road whose earthworks are done at the end of each week, and
' the ground's height at each kilometre, over a hill. Each is a chart shape whose figure is pinned at its point.
dim w, s, f, pos
for w = 0 to 7
  s = self.QuantityCurve.CreateNewElement()
  s.Name = "Settimana " & w
  s.ShapeKind = 1
  f = self.ChartFigures.CreateNewElement()
  pos = self.ChartFigurePositions.CreateNewElement()
  f.FigurePos = pos
  s.Figure = f
  pos.StartPinY = (#2027-03-01# + w * 7 * 1440) - #1900-01-01#
  pos.StartPinX = w * 850
next
for k = 0 to 6
  s = self.HeightProfile.CreateNewElement()
  s.Name = "KM " & k
  s.ShapeKind = 1
  f = self.ChartFigures.CreateNewElement()
  pos = self.ChartFigurePositions.CreateNewElement()
  f.FigurePos = pos
  s.Figure = f
  pos.StartPinX = k * 1000
  pos.StartPinY = 120 + 30 * k - 6 * k * k
next
