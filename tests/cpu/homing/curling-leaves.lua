-- Curling leaves: the boss sways from side to side and sheds bullets that
-- turn a little every turn, each with its own rate and sense of turn, so
-- their paths curl in loops of every size. Now and then one is aimed.

local function spread(k)
  local v = k * 0.6180339887
  return v - math.floor(v)
end

function top()
  local t = getTurn()
  setPos(getMaxX() * 0.5 + math.sin(t * 0.02) * 100, 60)
  local every = 5 - math.floor(getRank() * 2)
  if t % every == 0 then
    local k = t / every
    local a = spread(k) * 6.2831853
    local s = 1.0 + getRank() * 0.6
    if k % 3 == 0 then
      a = getPlayerAngle()
    end
    fire(math.sin(a) * s, -math.cos(a) * s, "curl", math.floor(spread(k + 3) * 80))
  end
end

-- n from 0 to 79: less 40, the turn rate in tenths of a degree a turn, its
-- sign the sense of the turn (n itself stays whole and never -1, which
-- would mean no argument).
function curl(n)
  local r = (n - 40) * 0.00174533
  local sx, sy = getSpeedX(), getSpeedY()
  setSpeed(sx * math.cos(r) - sy * math.sin(r), sx * math.sin(r) + sy * math.cos(r))
  local x, y = getX(), getY()
  if x < -10 or y < -10 or x > getMaxX() + 10 or y > getMaxY() + 10 then
    vanish()
  end
end
