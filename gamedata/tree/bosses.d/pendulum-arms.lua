-- Twin spiral: two arms of plain shots that turn back every two seconds
-- while the boss sways from side to side. Ends after ten seconds.

function top()
  local t = getTurn()
  if t >= 600 then
    quit()
    return
  end
  setSpeed(math.sin(t * 0.02) * 0.6, 0)
  if t % 3 ~= 0 then
    return
  end
  local sense = 1
  if math.floor(t / 120) % 2 == 1 then
    sense = -1
  end
  local a = t * 0.11 * sense
  for arm = 0, 1 do
    local d = a + arm * math.pi
    fire(math.sin(d) * 1.4, -math.cos(d) * 1.4)
  end
end
